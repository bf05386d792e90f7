#pragma once

// Bounds on what users may store, in characters (UTF-16 code units, as Qt counts them).
namespace corvella::server::chat::limits {

inline constexpr int messageChars = 4000;
inline constexpr int nicknameChars = 32;
inline constexpr int bioChars = 200;
inline constexpr int groupNameChars = 64;
inline constexpr int announcementChars = 1000;
inline constexpr int requestMessageChars = 100;
inline constexpr int searchChars = 64;
inline constexpr int passwordMinChars = 6;
inline constexpr int passwordMaxChars = 128;
inline constexpr int groupInviteBatch = 200;
inline constexpr qint64 requestBodyBytes = 64 * 1024;

} // namespace corvella::server::chat::limits
