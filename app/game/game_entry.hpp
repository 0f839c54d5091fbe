#pragma once
// The entry points of quillon.so, the game the `quillon` launcher (app/launcher/main.cpp) loads for every
// run but --version. C names, so the launcher finds them by name, and no includes: the launcher
// is built without the C++ library.

extern "C" {

/// The game's version quillon.so was built with (app::kVersion); the launcher refuses another.
const char* quillon_module_version();

/// The game's main(): parses the command line and runs; returns the exit status.
/// `module_folder` is the folder the launcher found quillon.so in, without a trailing slash; the
/// game loads its front ends and its review-status client from there.
int quillon_game_main(int argc, char** argv, const char* module_folder);

} // extern "C"
