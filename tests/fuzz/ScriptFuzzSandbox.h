#pragma once
// The scratch folder of the script targets. Scripts come from anyone, so
// their file functions must stay where they are sent: every input runs
// against a fresh scratch folder that also holds the process's home, XDG
// and temporary folders; while a script runs, every call into the system
// that names a path outside the scratch folder is refused as if the path
// could not be reached (ScriptFuzzGuard.cpp stands in front of the C
// library's calls, for the project's code and the C++ library's alike);
// after each input the folder around the scratch folder must hold nothing
// new.
#include <string>

namespace ScriptFuzz
{
// Makes the scratch area and points the home and XDG folders into it; it is
// removed at exit.
void MakeScratch();
// Empties the scratch folder before an input.
void FreshBox();
// Aborts when anything but the scratch folder is found beside it.
void CheckNothingOutside();
// The scratch folder, without links.
const std::string& Box();
// Paths outside the scratch folder are refused while this is on.
void Guard(bool on);
// Whether a call may name the path now.
bool Allowed(const char* path);
// The fuzzer writes a finding's input (crash-, timeout-, oom-, leak- or
// slow-unit-, after -artifact_prefix= or in the process's folder) while the
// input that made it still runs under the guard: those files are let
// through, so that no finding is lost.
void AllowFindings(int argc, char** argv);
} // namespace ScriptFuzz
