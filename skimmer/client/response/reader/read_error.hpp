#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace skimmer::client::response {

class JsonValue;

// The one error of every response reader. Errors that the readers raise and then catch
// often (a missing key while an untagged enumeration tries its forms) carry only static
// names and counts, so building them allocates nothing; the text is formed on demand.
//
// Names passed as `std::string_view` to the factories below must outlive the error: the
// readers pass field keys and record names from their static descriptions.
class ReadError {
public:
    enum class Kind : std::uint8_t {
        syntax,
        missing_field,
        duplicate_field,
        invalid_length,
        no_variant,
        unknown_variant,
        invalid_type,
        invalid_value,
        custom,
    };

    [[nodiscard]] static ReadError syntax(std::string_view static_message, std::size_t offset);
    [[nodiscard]] static ReadError missing_field(std::string_view static_key, JsonValue at);
    [[nodiscard]] static ReadError duplicate_field(std::string_view static_key, JsonValue at);
    // "invalid length {present}, expected {what}", where `what` is formed from a record
    // kind ("struct", "struct variant"), its static name and its number of fields.
    [[nodiscard]] static ReadError invalid_length(std::uint64_t present, std::string_view static_kind,
        std::string_view static_name, std::uint64_t fields, JsonValue at);
    // "invalid length {present}, expected {expectation}" with a free expectation text.
    [[nodiscard]] static ReadError invalid_length(
        std::uint64_t present, std::string expectation, JsonValue at);
    [[nodiscard]] static ReadError no_variant(std::string_view static_enum_name, JsonValue at);
    // "unknown variant `{value}`, expected {list}" with the accepted names in backquotes.
    [[nodiscard]] static ReadError unknown_variant(
        std::string_view value, const std::string_view* names, std::size_t count, JsonValue at);
    // "invalid type: {what the value is}, expected {expectation}".
    [[nodiscard]] static ReadError invalid_type(JsonValue value, std::string_view expectation);
    [[nodiscard]] static ReadError invalid_type(
        std::string unexpected, std::string_view expectation, JsonValue at);
    // "invalid value: {what the value is}, expected {expectation}".
    [[nodiscard]] static ReadError invalid_value(JsonValue value, std::string_view expectation);
    [[nodiscard]] static ReadError custom(std::string message, JsonValue at);
    [[nodiscard]] static ReadError custom(std::string message);

    [[nodiscard]] Kind kind() const { return kind_; }
    // The message without a position, as the readers' conventions give it.
    [[nodiscard]] std::string message() const;
    // The message followed by " at line {} column {}" when the error has been located.
    [[nodiscard]] std::string to_string() const;

    [[nodiscard]] bool located() const { return line_ != 0; }
    [[nodiscard]] std::size_t line() const { return line_; }
    [[nodiscard]] std::size_t column() const { return column_; }
    // Byte offset of the value that failed, within the text it was parsed from.
    [[nodiscard]] std::size_t offset() const { return offset_; }
    void set_position(std::size_t line, std::size_t column);

private:
    ReadError(Kind kind, std::size_t offset)
        : kind_(kind)
        , offset_(offset)
    { }

    Kind kind_;
    std::string_view name_;
    std::string_view name2_;
    std::string text_;
    std::uint64_t count_ = 0;
    std::uint64_t count2_ = 0;
    std::size_t offset_ = 0;
    std::size_t line_ = 0;
    std::size_t column_ = 0;
};

} // namespace skimmer::client::response
