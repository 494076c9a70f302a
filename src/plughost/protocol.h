// What the editor and the plug-in host say to each other over two pipes.
// Plain C++ with no Qt: the host stays small and starts in about a millisecond.
//
// The host is started as
//   PluginHost describe <file>...   names, descriptions and kinds of DLL plug-ins
//   PluginHost run <file>           one call of "pluginrun"
// with the requests on kRequestFd and the answers on kAnswerFd; its standard
// output goes to the editor's standard error, so a plug-in that prints cannot
// break the exchange. Numbers are in the machine's own byte order (both ends
// are built together).
//
// describe: for each file, in the order given, one record
//   u8 loaded, u32 length + name, u32 length + description, i32 kind
// run: the editor sends u32 length + the expected name; the host answers one
//   u8 Status. After Ready the editor sends u64 length + the selected text,
//   and the host answers Result, u64 length + the returned text.
#pragma once

#include <cstdint>

namespace plughost {

inline constexpr int kRequestFd = 3;
inline constexpr int kAnswerFd = 4;

enum class Status : std::uint8_t {
    NotLoaded = 1,     // the file is no library this host can load
    NameMismatch = 2,  // "pluginname" does not give the expected name
    NoRunExport = 3,   // no "pluginrun"
    Ready = 4,         // send the text
    Result = 5,        // the returned text follows
};

// Longest name or description a record may carry; anything longer is treated
// as a broken plug-in, so that a describing call cannot flood the editor.
inline constexpr std::uint32_t kMaxDescribeText = 1u << 20;

}  // namespace plughost
