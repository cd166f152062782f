#pragma once

struct StartOptions;

// --dry-run: prints on standard output, one line per file the start names,
// what its run would do with it ("source -> output: what"), from the
// settings as they are and the start's options; converts, asks and writes
// nothing. Returns the exit status: 0, or 1 when the program's data file
// is missing.
int DryRun(const StartOptions &options);
