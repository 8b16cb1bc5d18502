// SPDX-License-Identifier: MIT
#include "script/SubcommandOptions.h"

#include "base/ProgramText.h"

namespace kw {

namespace {

// Turns a subcommand's arguments into options in two passes, then checks them as a whole. The
// first pass only looks for a help request, which wins over any fault elsewhere on the line. The
// second gathers each option's value into one map, refusing unknown, repeated or valueless options
// as it meets them. Checks that depend on several options wait until the map is complete, so the
// order of options does not matter.
bool isHelp(const std::string& argument) { return argument == "--help" || argument == "-h"; }

}  // namespace

SubcommandOptions readOptions(const std::vector<std::string>& arguments,
                              const std::vector<const char*>& known,
                              const std::vector<const char*>& optional) {
    SubcommandOptions command;
    // Asked for help, the rest of the line does not matter.
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (isHelp(arguments[i])) {
            command.help = true;
            return command;
        }
    const auto isKnown = [&](const std::string& option) {
        if (option == "--format" || option == "--input") return true;
        for (const auto* list : {&known, &optional})
            for (const char* k : *list)
                if (option == k) return true;
        return false;
    };
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        // Takes no value, so it is matched before the split at '='; "--crlf=x" goes on to the
        // known-option check instead.
        if (option == "--crlf") {
            command.crlf = true;
            continue;
        }
        std::optional<std::string> value;
        if (const std::size_t equals = option.find('=');
            option.rfind("--", 0) == 0 && equals != std::string::npos) {
            // Copied before the resize cuts it off. Only the first '=' splits: "--input=a=b" gives
            // "a=b", and "--input=" gives an empty value that still counts as given.
            value = option.substr(equals + 1);
            option.resize(equals);
        }
        if (!isKnown(option)) {
            const bool looksLikeOption = !option.empty() && option[0] == '-';
            refuse(std::string(looksLikeOption ? "unknown option '" : "unexpected argument '") +
                   shownArgument(option) + "'");
        }
        if (!value) {
            // No value is an option: "--distance --radius 5" lacks the distance.
            if (i + 1 >= arguments.size() || arguments[i + 1].rfind("--", 0) == 0)
                refuse(option + " is missing its value");
            // Steps past the value so the loop does not read it as an option. "-5" is accepted
            // here; a value that begins with "--" has to be joined by '='.
            value = arguments[++i];
        }
        if (command.values.count(option) != 0) refuse(option + " is given twice");
        command.values[option] = *value;
    }
    if (const auto input = command.values.find("--input"); input != command.values.end()) {
        command.input = input->second;
        // Taken out once copied, as `erase` ends the iterator; "--format" stays in the map.
        command.values.erase(input);
        // The cases come from the file alone.
        for (const auto* list : {&known, &optional})
            for (const char* option : *list)
                if (command.values.count(option) != 0)
                    refuse(std::string(option) + " cannot be given with --input");
    } else {
        for (const char* option : known)
            if (command.values.count(option) == 0) refuse(std::string(option) + " is missing");
    }
    if (const auto format = command.values.find("--format"); format != command.values.end()) {
        if (format->second == "text")
            command.format = Format::text;
        else if (format->second == "csv")
            command.format = Format::csv;
        else
            refuse("--format '" + shownArgument(format->second) + "' is not one of text, csv");
    }
    if (command.crlf && command.format != Format::csv) refuse("--crlf is only for --format csv");
    return command;
}

}  // namespace kw
