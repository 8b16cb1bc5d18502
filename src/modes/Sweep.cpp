// SPDX-License-Identifier: MIT
#include "modes/Sweep.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Failure.h"
#include "base/OrderedBlocks.h"
#include "base/RunEnded.h"
#include "model/FocusRow.h"
#include "modes/GatheredRows.h"
#include "modes/ModeSteps.h"
#include "modes/ParameterEntry.h"
#include "modes/PromptTable.h"

namespace kw {

const SweepMode distanceSweep{
    modeSteps::distanceSweepOffset,
    {prompts::distanceWavelength, prompts::distanceEfl, prompts::distanceRadius},
    {&BeamParameters::wavelength, &BeamParameters::efl, &BeamParameters::waistRadius},
    {prompts::distanceInitial, prompts::distanceFinal, prompts::distanceInterval},
    &Session::distanceRange,
    &BeamParameters::waistDistance,
    {"Distance   Distance to     Geometrical       Focal       Distance    Beam Waist",
     "          New Beam Waist      Focus          Shift       from EFL        Radius"},
    {"Distance   Distance to     Geometrical      Focal       Distance    Beam Waist",
     "          New Beam Waist      Focus         Shift       from EFL        Radius"},
    {"Distance   Distance to     Geometrical       Focal       Distance   New Beam Waist",
     "          New Beam Waist      Focus          Shift       from EFL         Radius"},
    {"Wavelength:        ", "EFL of lens:       ", "Beam Waist Radius: "},
    "######.###  #######.####   #######.####  #######.####    ####.####   ###.######",
};

const SweepMode eflSweep{
    modeSteps::eflSweepOffset,
    {prompts::eflWavelength, prompts::eflDistance, prompts::eflRadius},
    {&BeamParameters::wavelength, &BeamParameters::waistDistance, &BeamParameters::waistRadius},
    {prompts::eflInitial, prompts::eflFinal, prompts::eflInterval},
    &Session::eflRange,
    &BeamParameters::efl,
    {"   EFL     Distance to     Geometrical       Focal       Distance    Beam Waist",
     "          New Beam Waist      Focus          Shift       from EFL        Radius"},
    {"   EFL     Distance to     Geometrical      Focal      Distance     Beam Waist",
     "          New Beam Waist      Focus         Shift      from EFL         Radius"},
    {"   EFL     Distance to     Geometrical     Focal     Distance   New Beam Waist",
     "          New Beam Waist      Focus        Shift     from EFL         Radius"},
    {"Wavelength:                   ", "Distance to Laser Beam Waist: ", "Laser Beam Waist Radius:      "},
    "######.###  #######.####   #######.####   #######.####  ####.####   ###.######",
};

namespace {

constexpr int pageLastLine = 20;  // two heading lines and 18 rows

class SweepRun {
   public:
    SweepRun(Session& session, const SweepMode& mode)
        : session_(session),
          mode_(mode),
          screen_(session.screen),
          printer_(session.printer),
          variable_(session.beam.*mode.sweepVariable) {}

    void run() {
        step<500>();
        showModeTitle(session_);
        for (std::size_t i = 0; i < mode_.fixedPrompts.size(); ++i)
            enterParameter(session_, mode_.fixedPrompts[i], session_.beam.*mode_.fixedFields[i]);
        SweepRange& range = session_.*mode_.range;
        enterParameter(session_, mode_.rangePrompts[0], range.initial);
        enterParameter(session_, mode_.rangePrompts[1], range.final);
        enterParameter(session_, mode_.rangePrompts[2], range.interval);
        askHardcopy(session_, mode_.locationOffset + 630, mode_.locationOffset + 640);

        step<650>();
        screen_.clearScreen();
        step<660>();
        showLine(mode_.firstPageHeadings[0]);
        step<670>();
        showLine(mode_.firstPageHeadings[1]);
        step<680>();
        const bool hardcopy = hardcopyWanted(session_);
        if (hardcopy) printHeader();

        step<710>();
        // The row mask is set again at the start of every row. The line
        // counter belongs to step 720, whose other work is in the shared
        // calculation.
        session_.lineCounter = 2;
        TableRows rows = tableRows(mode_, session_.beam, session_.*mode_.range, session_.pi, session_.focus);
        try {
            if (hardcopy && printer_.gathersRows()) {
                gatherInBlocks(rows);
            } else {
                while (rows.next()) {
                    step<740>();
                    takeRow(formatRow(), hardcopy);
                }
            }
            step<780>();
            writeGatheredRows();
        } catch (const Failure&) {
            // A row that failed later was preceded by the gathered ones: they
            // reach the printer and the screen first, or their own fault
            // comes first, as it would have.
            writeGatheredRows();
            throw;
        } catch (const RunEnded&) {
            // The run ends: what was sent, and what the printer gathered,
            // stays printed, and the hardcopy ends here.
            gathered_.clear();
            printer_.endJob();
            throw;
        }
        // The hardcopy is complete: the job ends now, not at the closing
        // prompt, so nothing waits on the user to reach the paper, and a
        // hardcopy the printer lost is this step's fault.
        if (hardcopy) {
            printer_.finishJob();
            for (int i = 0; i < 3; ++i) screen_.newLine();
        }

        step<790>();
        screen_.locate(23, 20);
        session_.replyText = session_.reader.promptedInput("Press <ENTER> to return to main menu ");
        step<795>();
    }

   private:
    template <int DistanceSweepNumber>
    void step() const {
        modeSteps::sweepStep<DistanceSweepNumber>(mode_.locationOffset);
    }

    void showLine(const char* text) {
        screen_.printText(text);
        screen_.newLine();
    }

    void printHeader() {
        step<682>();
        printer_.printerTab(25);
        printer_.printerText("Kestrelwave Optics   ");
        printer_.printerText(dateText(session_.clock));
        printer_.printerNewLine();
        printer_.printerNewLine();
        step<684>();
        printFixedValue(0);
        step<686>();
        printFixedValue(1);
        step<688>();
        printFixedValue(2);
        printer_.printerNewLine();
        step<690>();
        printer_.printerText(mode_.printerHeadings[0]);
        printer_.printerNewLine();
        step<700>();
        printer_.printerText(mode_.printerHeadings[1]);
        printer_.printerNewLine();
    }

    void printFixedValue(std::size_t i) {
        printer_.printerTab(20);
        printer_.printerText(mode_.printerLabels[i]);
        printer_.printerNumber(session_.beam.*mode_.fixedFields[i]);
        printer_.printerNewLine();
    }

    // A row is formatted once and then written piece by piece, to the
    // printer and to the screen.
    using RowPieces = std::span<const std::string_view, 6>;

    RowPieces formatRow() {
        return rows_.format(computedRow(session_.beam, session_.focus), mode_.sweepVariable);
    }

    // A row formatted: to the printer and the screen, and the page's end.
    void takeRow(RowPieces pieces, bool hardcopy) {
        bool gathered = false;
        if (!hardcopy) {
            ++session_.lineCounter;
        } else {
            step<750>();
            gathered = printer_.gatherRow(pieces);
        }
        if (gathered) {
            // Shown once the printer has it.
            gathered_.gather(pieces, variable_, session_.focus);
            if (printer_.gatheredRowsFull()) writeGatheredRows();
        } else {
            step<760>();
            showRow(pieces);
        }
        step<770>();
        if (session_.lineCounter == pageLastLine) {
            writeGatheredRows();
            pageBreak();
        }
    }

    static constexpr std::size_t rowsPerBlock = 2048;
    static constexpr std::size_t blocksPerThread = 2;

    // Rows gathered for a file: computed and formatted in blocks on the
    // table threads, then each taken here in order, as if made here. The
    // sweep values come one after the other from `rows`; each row taken
    // puts its own value and results back in the session first, so that a
    // fault, the printer's or the row's, finds the session as that row
    // left it.
    struct RowBlock {
        // Made whole at once, so a long table allocates no more than a
        // short one.
        RowBlock() {
            values.reserve(rowsPerBlock);
            focus.reserve(rowsPerBlock);
            characters.reserve(rowsPerBlock * Screen::columns);
            lengths.reserve(rowsPerBlock);
            shownEnds.reserve(rowsPerBlock);
            printed.reserve(rowsPerBlock * (Screen::columns + PrinterChannel::printerLineEnd.size()));
            printedEnds.reserve(rowsPerBlock);
        }
        std::vector<float> values;
        std::vector<FocusResult> focus;
        std::string characters;
        std::vector<std::array<std::size_t, 6>> lengths;  // of each row's six pieces
        std::vector<std::size_t> shownEnds;               // where each row's characters end
        // The rows as the printer gets them, planned here where every
        // character is printable, as fields are: the only way they come.
        bool planned = true;
        std::string printed;
        std::vector<std::size_t> printedEnds;
        std::optional<Failure> rowFault;    // of row lengths.size()
        std::optional<Failure> sweepFault;  // of the sweep after the last value
    };

    void gatherInBlocks(TableRows& rows) {
        const BeamParameters fixed = session_.beam;
        const float pi = session_.pi;
        const TableSteps steps = tableSteps(mode_);
        std::vector<std::unique_ptr<SweepRowFormatter>> formatters(tableThreads());
        const std::function<bool(RowBlock&)> fill = [&](RowBlock& block) {
            return rows.takeValues(block.values, rowsPerBlock, block.sweepFault);
        };
        const std::function<void(RowBlock&, unsigned)> work = [&](RowBlock& block, unsigned worker) {
            block.focus.clear();
            block.characters.clear();
            block.lengths.clear();
            block.shownEnds.clear();
            block.planned = true;
            block.printed.clear();
            block.printedEnds.clear();
            block.rowFault.reset();
            if (!formatters[worker]) formatters[worker] = std::make_unique<SweepRowFormatter>(mode_.rowMask);
            SweepRowFormatter& formatter = *formatters[worker];
            BeamParameters row = fixed;
            for (const float value : block.values) {
                try {
                    const FocusResult focus = tableRowFocus(fixed, mode_.sweepVariable, value, pi, steps);
                    step<740>();
                    row.*mode_.sweepVariable = value;
                    const RowPieces pieces = formatter.format(computedRow(row, focus), mode_.sweepVariable);
                    std::array<std::size_t, 6> lengths{};
                    for (std::size_t i = 0; i < pieces.size(); ++i) {
                        block.characters += pieces[i];
                        lengths[i] = pieces[i].size();
                    }
                    block.focus.push_back(focus);
                    block.lengths.push_back(lengths);
                    block.shownEnds.push_back(block.characters.size());
                    if (block.planned) {
                        block.planned = PrinterChannel::appendPrintableRow(
                            pieces, PrinterChannel::printerLineEnd, block.printed);
                        block.printedEnds.push_back(block.printed.size());
                    }
                } catch (const Failure& failure) {
                    // The rows after a fault are never made.
                    block.rowFault = failure;
                    return;
                }
            }
        };
        const std::function<void(RowBlock&)> take = [&](RowBlock& block) {
            // Where the sweep has got to, for the next fill: each row
            // taken has its own value meanwhile.
            const float ahead = variable_;
            if (block.planned && printer_.gathersRows() && printer_.column() == 0)
                takePlannedRows(block);
            else
                takeRowsOneByOne(block);
            const std::optional<Failure>& fault = block.rowFault ? block.rowFault : block.sweepFault;
            variable_ = block.rowFault ? block.values[block.lengths.size()] : ahead;
            if (!fault) return;
            setCurrentLocation(fault->location());
            throw *fault;
        };
        runOrderedBlocks<RowBlock>(tableWorkers, static_cast<std::size_t>(tableThreads()) * blocksPerThread,
                                   fill, work, take);
    }

    void takeRowsOneByOne(const RowBlock& block) {
        const char* next = block.characters.data();
        for (std::size_t row = 0; row < block.lengths.size(); ++row) {
            variable_ = block.values[row];
            session_.focus = block.focus[row];
            std::array<std::string_view, 6> pieces;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                pieces[i] = std::string_view(next, block.lengths[row][i]);
                next += block.lengths[row][i];
            }
            step<740>();
            takeRow(pieces, true);
        }
    }

    // takeRowsOneByOne of rows the workers planned for the printer: the
    // rows up to a full send at once, each shown once the send is written,
    // and the session left as the last row taken leaves it.
    void takePlannedRows(const RowBlock& block) {
        const std::size_t made = block.lengths.size();
        if (made == 0) return;
        step<740>();
        step<750>();
        const std::span<const std::size_t> printedEnds(block.printedEnds);
        const std::string_view characters(block.characters);
        // The rows still gathered at the end are copied: the block goes.
        struct KeepAtEnd {
            SweepRun& run;
            ~KeepAtEnd() {
                run.printer_.keepGatheredRows();
                run.gathered_.keep();
            }
        } keepAtEnd{*this};
        std::size_t row = 0;
        while (row < made) {
            const std::size_t start = row == 0 ? 0 : printedEnds[row - 1];
            const std::size_t count =
                printer_.gatherPlannedRows(block.printed, start, printedEnds.subspan(row, made - row));
            const std::size_t shownStart = row == 0 ? 0 : block.shownEnds[row - 1];
            gathered_.gatherRows(characters.substr(shownStart, block.shownEnds[row + count - 1] - shownStart),
                                 std::span(block.lengths).subspan(row, count),
                                 std::span(block.values).subspan(row, count),
                                 std::span(block.focus).subspan(row, count));
            row += count;
            variable_ = block.values[row - 1];
            session_.focus = block.focus[row - 1];
            if (printer_.gatheredRowsFull()) writeGatheredRows();
        }
        step<770>();
    }

    void showRow(RowPieces pieces) {
        for (const std::string_view piece : pieces) screen_.printText(piece);
        screen_.newLine();
    }

    // Writes the rows the printer gathered and shows them. A row the printer
    // fails in ends the table as if it had been sent alone: the rows before
    // it are shown and none after it, and its values are the table's.
    void writeGatheredRows() {
        if (gathered_.empty()) return;
        try {
            printer_.writeGatheredRows();
        } catch (const Failure&) {
            const std::size_t kept = printer_.rowsWritten();
            variable_ = gathered_.sweepValue(kept);
            session_.focus = gathered_.focus(kept);
            gathered_.show(screen_, kept);
            gathered_.clear();
            throw;
        }
        gathered_.show(screen_, gathered_.size());
        gathered_.clear();
    }

    void pageBreak() {
        step<800>();
        screen_.locate(23, 20);
        session_.replyText = session_.reader.promptedInput("Press <ENTER> to continue ");
        step<810>();
        screen_.clearScreen();
        showLine(mode_.laterPageHeadings[0]);
        step<820>();
        showLine(mode_.laterPageHeadings[1]);
        step<830>();
        session_.lineCounter = 2;
    }

    Session& session_;
    const SweepMode& mode_;
    Screen& screen_;
    PrinterChannel& printer_;
    float& variable_;
    SweepRowFormatter rows_{mode_.rowMask};
    GatheredRows gathered_;
};

}  // namespace

void runSweep(Session& session, const SweepMode& mode) { SweepRun(session, mode).run(); }

}  // namespace kw
