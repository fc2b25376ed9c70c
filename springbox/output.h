// springbox's output: the sequence in words, the results file's rows and the live row on the terminal.
#ifndef SPRINGBOX_OUTPUT_H
#define SPRINGBOX_OUTPUT_H

#include <fstream>
#include <ostream>
#include <vector>

#include "sequence_action.h"

// Lists the sequence in plain English; current chooses the dialogue's heading over the file's.
void output_sequence(const std::vector<SequenceAction>& sequence, std::ostream& stream, bool current);

// Writes one row to the results file, preceded by the file header on the first call of a run.
void sample(double time, double force, double acceleration, const std::vector<SequenceAction>& sequence,
            std::ofstream& file);

// Rewrites the live row on the terminal, preceded by the column header on the first call of a run.
void output_to_terminal(double time, double force, double acceleration);

// Re-arms both headers for the next run.
void reset_output();

#endif
