#pragma once

// What the workbench and its Access-file helper (tavolo-mdbmirror) agree on: the table a mirror
// records its source in, and the lines the helper prints while it works. Never included by a
// public header.

namespace DbAccess::MdbMirrorFormat {

// Raised whenever the way tables are copied changes, so older mirrors are made again.
inline constexpr int kVersion = 2;

// The table that records which source a mirror was made from. Its name starts with "MSys", so
// it is filtered out with Access's own system tables. Written last, in the same transaction as
// the tables: a mirror that has it is complete.
inline constexpr char kSourceTable[] = "MSysMirrorSource";

// The helper's standard output, one line each: "progress <0-100>" while it copies (also now
// and then while a long table goes on without changing the percentage, as a sign of life), and
// "fail <reason>" before it exits with kExitFailed.
inline constexpr char kProgressLine[] = "progress ";
inline constexpr char kFailLine[] = "fail ";

inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

} // namespace DbAccess::MdbMirrorFormat
