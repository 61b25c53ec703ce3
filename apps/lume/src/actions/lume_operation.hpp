/*
 * Defines the closed set of application commands as a std::variant of small records. Each record
 * carries a name and a fields() tuple of orvo::json field descriptors. The json helpers use these
 * for the tagged form that serialize and deserialize exchange and for fmt's debug text. Records
 * whose fields() tuple is empty carry no data and take the plain-string form. Equality compares
 * the held alternative and then its fields.
 */
#pragma once

#include "model/screen.hpp"
#include "orvo/base/json/error.hpp"
#include "orvo/base/json/record.hpp"
#include "orvo/base/json/value.hpp"
#include "orvo/base/json/writer.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

namespace actions {

// A command that a control asks of the application without changing the library.
struct LumeOperation {
    // As in every alternative, name is the tag text and fields() lists what is written under it;
    // an empty tuple makes this a unit alternative with no payload.
    struct TogglePlayback {
        static constexpr std::string_view name = "TogglePlayback";
        static constexpr auto fields() { return std::tuple<> {}; }
        friend bool operator==(const TogglePlayback&, const TogglePlayback&) = default;
    };
    struct ToggleSidebar {
        static constexpr std::string_view name = "ToggleSidebar";
        static constexpr auto fields() { return std::tuple<> {}; }
        friend bool operator==(const ToggleSidebar&, const ToggleSidebar&) = default;
    };
    // One video_id field, written under the key "video_id".
    struct Share {
        static constexpr std::string_view name = "Share";
        std::string video_id;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("video_id", &Share::video_id)};
        }
        friend bool operator==(const Share&, const Share&) = default;
    };
    struct Navigate {
        static constexpr std::string_view name = "Navigate";
        // The only alternative whose field is not a string: route is a model::Screen.
        model::Screen route;
        static constexpr auto fields() { return std::tuple {orvo::json::field("route", &Navigate::route)}; }
        friend bool operator==(const Navigate&, const Navigate&) = default;
    };
    struct OpenVideo {
        static constexpr std::string_view name = "OpenVideo";
        std::string video_id;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("video_id", &OpenVideo::video_id)};
        }
        friend bool operator==(const OpenVideo&, const OpenVideo&) = default;
    };
    struct OpenChannel {
        static constexpr std::string_view name = "OpenChannel";
        std::string channel_id;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("channel_id", &OpenChannel::channel_id)};
        }
        friend bool operator==(const OpenChannel&, const OpenChannel&) = default;
    };
    struct OpenPlaylist {
        static constexpr std::string_view name = "OpenPlaylist";
        std::string playlist_id;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("playlist_id", &OpenPlaylist::playlist_id)};
        }
        friend bool operator==(const OpenPlaylist&, const OpenPlaylist&) = default;
    };
    struct Download {
        static constexpr std::string_view name = "Download";
        std::string video_id;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("video_id", &Download::video_id)};
        }
        friend bool operator==(const Download&, const Download&) = default;
    };
    // The invite is listed in fields(), so the JSON form carries it; only fmt replaces it with a
    // redacted marker.
    struct PairDevice {
        static constexpr std::string_view name = "PairDevice";
        std::string invite;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("invite", &PairDevice::invite)};
        }
        friend bool operator==(const PairDevice&, const PairDevice&) = default;
    };
    struct SyncDevices {
        static constexpr std::string_view name = "SyncDevices";
        static constexpr auto fields() { return std::tuple<> {}; }
        friend bool operator==(const SyncDevices&, const SyncDevices&) = default;
    };
    // ApproveDevice and RevokeDevice name a peer by peer_id.
    struct ApproveDevice {
        static constexpr std::string_view name = "ApproveDevice";
        std::string peer_id;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("peer_id", &ApproveDevice::peer_id)};
        }
        friend bool operator==(const ApproveDevice&, const ApproveDevice&) = default;
    };
    struct RevokeDevice {
        static constexpr std::string_view name = "RevokeDevice";
        std::string peer_id;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("peer_id", &RevokeDevice::peer_id)};
        }
        friend bool operator==(const RevokeDevice&, const RevokeDevice&) = default;
    };
    // RecordHistory and RemoveHistory each take one video_id, while ClearHistory below carries
    // nothing.
    struct RecordHistory {
        static constexpr std::string_view name = "RecordHistory";
        std::string video_id;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("video_id", &RecordHistory::video_id)};
        }
        friend bool operator==(const RecordHistory&, const RecordHistory&) = default;
    };
    struct RemoveHistory {
        static constexpr std::string_view name = "RemoveHistory";
        std::string video_id;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("video_id", &RemoveHistory::video_id)};
        }
        friend bool operator==(const RemoveHistory&, const RemoveHistory&) = default;
    };
    struct ClearHistory {
        static constexpr std::string_view name = "ClearHistory";
        static constexpr auto fields() { return std::tuple<> {}; }
        friend bool operator==(const ClearHistory&, const ClearHistory&) = default;
    };

    using Variant = std::variant<TogglePlayback, ToggleSidebar, Share, Navigate, OpenVideo, OpenChannel,
        OpenPlaylist, Download, PairDevice, SyncDevices, ApproveDevice, RevokeDevice, RecordHistory,
        RemoveHistory, ClearHistory>;
    // Alternatives are numbered by their place in the list above, so code() and variant_name shift
    // if the order changes: TogglePlayback is 0, Share 2, ClearHistory 14.
    Variant value;

    // Holds TogglePlayback, since std::variant default-constructs its first alternative.
    LumeOperation() = default;
    // An alternative converts implicitly, as in LumeOperation op = OpenVideo{...}; the requires
    // clause limits this to types the variant can be built from.
    template<class Alternative>
    requires std::is_constructible_v<Variant, Alternative> LumeOperation(
        Alternative alternative) // NOLINT(google-explicit-constructor): variants convert like enum values
        : value(std::move(alternative))
    { }

    // The variant's code: its position in declaration order.
    [[nodiscard]] std::size_t code() const { return value.index(); }
    [[nodiscard]] std::string_view variant_name() const;

    // Returns a pointer to the held alternative, or nullptr when another one is held; the
    // operation keeps ownership.
    template<class Alternative> [[nodiscard]] const Alternative* get_if() const
    {
        return std::get_if<Alternative>(&value);
    }

    // The externally tagged JSON form: "Unit" or {"Variant": {"field": value, ...}}.
    [[nodiscard]] std::string serialize() const;
    // The same tagged form as a json Value, before it is dumped to text.
    [[nodiscard]] orvo::json::Value serialize_value() const;

    // Reads the JSON text back. Any fault gives the reader's error and no value.
    [[nodiscard]] static orvo::json::Result<LumeOperation> deserialize(std::string_view text);
    // Reads a tree that is already parsed, with the same error rules as deserialize.
    [[nodiscard]] static orvo::json::Result<LumeOperation> deserialize_value(const orvo::json::Value& value);

    // Diagnostic text: `CyclePreferredQuality` or `SetSetting { setting: Autoplay, enabled: false }`.
    void fmt(std::string& out) const;

    // Equal when both hold the same alternative with equal fields, through std::variant's
    // comparison.
    friend bool operator==(const LumeOperation&, const LumeOperation&) = default;
};

// Appends value's diagnostic text to out by forwarding to LumeOperation::fmt.
void debug_fmt(std::string& out, const LumeOperation& value);

} // namespace actions
