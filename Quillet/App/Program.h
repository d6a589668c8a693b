#pragma once

namespace Quillet {

// The whole program: one instance per user, the library, the windows, the expansion, the
// launch sequence and the one way to end.
int runProgram(int argc, char* argv[]);

} // namespace Quillet
