// What the editor and the plug-in host say to each other over one Unix stream
// socket. Plain C++ with no Qt: the host stays small and starts fast.
//
// The host is started as
//   PluginHost describe <file>...   names, descriptions and kinds of DLL plug-ins
//   PluginHost run <file>           one call of "pluginrun"
// with the socket as kChannelFd; its standard output goes to the editor's
// standard error, so a plug-in that prints cannot break the exchange. Numbers
// are in the machine's own byte order (both ends are built together).
//
// describe: for each file, in the order given, one record
//   u8 loaded, u32 length + name, u32 length + description, i32 kind
// run: the editor sends u32 length + the expected name; the host answers one
//   u8 Status. After Ready the editor sends u64 length with a memory file
//   (memfd, passed with the message) holding the selected text and a NUL,
//   then the u64 longest result it takes; the host answers Result and u64
//   length, with a memory file holding the returned text unless it is longer
//   than that. Texts of any size cross in one message each, and the editor
//   sees a result's length before it takes a byte of it.
#pragma once

#include <cstdint>

namespace plughost {

inline constexpr int kChannelFd = 3;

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
