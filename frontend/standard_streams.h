// Standard input, output and error as a program started with one of them
// closed (`2>&-`) must still have them: otherwise the first file the program
// opens takes that descriptor, and notices meant for standard error are
// written into an output file.
#pragma once

namespace frontend {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed; the
// first thing each program does.
void openClosedStandardStreams();

}  // namespace frontend
