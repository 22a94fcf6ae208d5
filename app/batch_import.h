#pragma once
// The batch form of start-up (vexa @LISTFILE): the sources of the listed programs scanned one
// after the other, their records written into the index in one update, and one editor run over
// them all.

#include <span>
#include <string>
#include <vector>

#include "app/context.h"
#include "app/exit_status.h"
#include "app/program_list.h"

namespace vexa {

// Imports the programs of a list and returns the exit status. A program whose name was refused
// or whose source cannot be read is left out and the others are imported; a program listed
// twice (by its index key) counts at its last line. Every program's outcome is written to
// standard error, one line each in list order ("3BRACKET (line 2): imported and saved"); the
// programs left out are also named in one message box at the end when a display is there.
// Status, the most serious first: 8 (settings), 3 (index not updated, no editor run), 4
// (damaged index), 7 (stopped), 10 (some programs left out), 6 (the editor did not save every
// program); 2 when no program's source could be read (the index untouched, no editor run).
// outcomes, when given, gets what became of each listed program, in list order.
struct BatchProgramOutcome {
  bool indexed = false;  // the index update took its record
  std::string outcome;   // its outcome line without the program and line ("imported and saved")
};
ExitStatus RunBatchImport(Context& ctx, std::span<const ListedProgram> list,
                          std::vector<BatchProgramOutcome>* outcomes = nullptr);

// Whether the list names a program whose name was not refused.
bool NamesAnImportableProgram(std::span<const ListedProgram> list);
// The outcome line of a refused program, as the batch writes it.
std::string RefusedProgramLine(const ListedProgram& program);
// Writes the outcome line of each refused program of the list to standard error.
void WriteRefusedPrograms(platform::ErrorOutput& errors, std::span<const ListedProgram> list);

}  // namespace vexa
