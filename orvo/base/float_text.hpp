#pragma once

#include <string>

namespace orvo {

// How a finite float is spelled; every style uses the shortest digits that read back exactly.
enum class FloatStyle {
    // Plain decimal from 1e-4 up to 1e16, exponent form ("1e16", "1.5e-7") outside; "1.0".
    Debug,
    // Always plain decimal with at least one fractional digit ("18446744073709552000.0").
    Decimal,
    // The JSON writer's form: plain up to 21 integral digits, exponent form below 1e-5 ("1e-6").
    Json,
};

// Appends `value`; NaN and infinities are written "NaN", "inf" and "-inf".
void write_float(std::string& out, double value, FloatStyle style);

} // namespace orvo
