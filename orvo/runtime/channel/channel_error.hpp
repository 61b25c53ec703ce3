#pragma once

namespace orvo::channel {

enum class TrySendErrorKind {
    Full, // a bounded channel has no room now; the receiver is still there
    Closed, // the receiver is gone; nothing will ever be received
};

// A value that could not be sent is handed back to the caller.
template<typename T> struct TrySendError {
    TrySendErrorKind kind;
    T value;
};

// The receiver is gone; the value is handed back.
template<typename T> struct SendError {
    T value;
};

enum class TryRecvError {
    Empty, // nothing waiting, but a sender still exists
    Disconnected, // nothing waiting and every sender is gone
};

enum class RecvTimeoutError {
    Timeout,
    Disconnected,
};

enum class RecvError {
    Disconnected,
};

} // namespace orvo::channel
