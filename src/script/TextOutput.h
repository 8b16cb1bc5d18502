// SPDX-License-Identifier: MIT
#pragma once
#include <span>
#include <string>

#include "model/FocusRow.h"
#include "model/Table.h"
#include "modes/SweepMode.h"
#include "printer/Printer.h"
#include "script/ScriptOutput.h"

namespace kw {

// A point as text: the five results as the result screen labels and shows
// them, one per line from the label's column on, without trailing blanks;
// below them the output beam in lines of the same form, where the row has
// it, and where the paraxial model fails a line that names the waist too
// small.
void writePointText(const FocusRow& row, ScriptOutput& out);

// The printer's port for text on the output, without the CR of each line
// end; or, while a text is given to it, appending to that text instead.
class LineFeedPort final : public PrinterPort {
   public:
    explicit LineFeedPort(ScriptOutput& out) : out_(out) {}
    PortResult send(const char* data, std::size_t length) override;
    GatheredResult sendPieces(const PortPiece* pieces, std::size_t count) override;
    void appendTo(std::string* text) { target_ = text; }

   private:
    ScriptOutput& out_;
    std::string joined_;  // kept, so a row allocates nothing
    std::string* target_ = nullptr;
};

// A batch's text table is headed by its parameters as the hardcopy prints
// them, with a line for M² below them where it is not 1, and a blank line.
void printParameterLines(PrinterChannel& printer, std::span<const char* const> labels,
                         std::span<const float> values, float m2);

// A table as text: the hardcopy's two heading lines and rows, through the
// printer channel (fit rule and all), with LF line ends. Each row reaches
// the output as one text. Every row starts a printer line, so the rows one
// TableText appends are the rows any other would: each thread that makes
// rows has its own.
class TableText {
   public:
    TableText(const SweepMode& mode, ScriptOutput& out);
    // The hardcopy's parameter lines of the table's fixed inputs.
    void parameterLines(const FocusRow& row);
    void headings();
    void row(const FocusRow& row);
    // The row's line, appended to `text` instead of written.
    void append(const FocusRow& row, std::string& text);

   private:
    const SweepMode& mode_;
    LineFeedPort port_;
    PrinterChannel printer_;
    SweepRowFormatter formatter_;
};

// The caustic as text: two heading lines and an 80-column row per position,
// through the printer channel as the tables' rows.
class CausticText {
   public:
    explicit CausticText(ScriptOutput& out);
    // The four inputs of the row and M², in the hardcopy's form.
    void parameterLines(const FocusRow& row);
    void headings();
    void row(const FocusRow& row);

   private:
    LineFeedPort port_;
    PrinterChannel printer_;
    FieldMask mask_;
    const Text rowMask_;
};

}  // namespace kw
