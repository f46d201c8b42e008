#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The assistant's rules for working a record: "订第1个航班的Y舱，2个人" sells (SD1Y2),
// "取消第3项" cancels (XE 3), "提取 ABC234 的记录" retrieves (RT ABC234), "封口" ends (@),
// and "执行 <entry>" runs that entry as written.
namespace booking_requests {

// A "commands" reply when `message` asks for one of these; nullopt otherwise.
std::optional<nlohmann::ordered_json> reply(const std::string& message, bool connected);

// The last remark (" 7.RMK ...") on the screen text: its element number and text.
struct Remark {
    std::string number;
    std::string text;
};
std::optional<Remark> lastRemark(const std::string& screen);

// Whether a request asks to read or follow a remark.
bool readsRemark(const std::string& message);

} // namespace booking_requests
