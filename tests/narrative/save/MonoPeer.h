#pragma once
// Runs the Mono save-file peer (write, dump, bench-write, bench-read) as a child process and hands back
// what it printed. Arguments go straight to argv: a file name is never seen by a shell.
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"

#ifndef YW_MONO_PEER
#error "YW_MONO_PEER must name the peer's Assembly-CSharp.exe"
#endif

namespace Yarnwick::testing {

using PeerResult = yw_test::ProgramResult;
using yw_test::RunProgram;

inline const char* MonoPeerPath() {
    return YW_MONO_PEER;
}

/// Runs `mono <peer> args...` and waits for it.
inline PeerResult RunPeer(const std::vector<std::string>& args) {
#ifdef YW_MONO
    std::vector<std::string> words{YW_MONO, YW_MONO_PEER};
#else
    std::vector<std::string> words{"mono", YW_MONO_PEER};
#endif
    words.insert(words.end(), args.begin(), args.end());
    return RunProgram(std::move(words));
}

}  // namespace Yarnwick::testing
