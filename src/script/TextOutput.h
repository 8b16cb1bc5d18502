#pragma once
#include <string>

#include "model/FocusRow.h"
#include "model/Table.h"
#include "modes/SweepMode.h"
#include "printer/Printer.h"
#include "script/ScriptOutput.h"

namespace kw {

// A point as text: the five results as the result screen labels and shows
// them, one per line from the label's column on, without trailing blanks.
void writePointText(const FocusRow& row, ScriptOutput& out);

// A table as text: the hardcopy's two heading lines and rows, through the
// printer channel (fit rule and all), with LF line ends. Each row reaches
// the output as one text.
class TableText {
   public:
    TableText(const SweepMode& mode, ScriptOutput& out);
    void headings();
    void row(const FocusRow& row);

   private:
    // The printer's port, writing to the output without the CR of each line
    // end.
    class LineFeedPort final : public PrinterPort {
       public:
        explicit LineFeedPort(ScriptOutput& out) : out_(out) {}
        PortResult send(const char* data, std::size_t length) override;
        GatheredResult sendPieces(const PortPiece* pieces, std::size_t count) override;

       private:
        ScriptOutput& out_;
        std::string joined_;  // kept, so a row allocates nothing
    };

    const SweepMode& mode_;
    LineFeedPort port_;
    PrinterChannel printer_;
    SweepRowFormatter formatter_;
};

}  // namespace kw
