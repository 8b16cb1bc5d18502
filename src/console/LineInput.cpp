// SPDX-License-Identifier: MIT
#include "console/LineInput.h"

#include "base/Failure.h"

namespace kw {

Text LineReader::lineInput(const Text& prompt) {
    screen_.writeDirect(prompt);
    Text reply = readReply();
    screen_.newLine();
    return reply;
}

Text LineReader::promptedInput(const Text& prompt) {
    screen_.writeDirect(prompt + "? ");
    Text reply = readReply();
    screen_.newLine();
    return firstItem(reply);
}

Text LineReader::readReply() {
    // The cursor is shown while typing, whatever its state before, and that state is put back
    // after Enter.
    const bool wasVisible = screen_.cursorVisible();
    screen_.setCursorVisible(true);
    Text buffer;
    for (;;) {
        const Key key = keys_.readKey(screen_);
        if (key.left || key.code == keycode::backspace) {
            // Buffer and screen shrink together, one character at a time. An empty reply ignores
            // the key, so the prompt is not erased.
            if (!buffer.empty()) {
                buffer.pop_back();
                screen_.eraseBack();
            }
        } else if (key.code == keycode::enter) {
            break;
        } else if (key.code == keycode::escape) {
            while (!buffer.empty()) {
                buffer.pop_back();
                screen_.eraseBack();
            }
        } else if (buffer.size() < maxReplyLength) {
            // Once the reply is full, further characters are neither stored nor echoed, while the
            // editing keys and Enter still work.
            buffer += static_cast<char>(key.code);
            screen_.writeChar(key.code);
        }
    }
    screen_.setCursorVisible(wasVisible);
    return buffer;
}

Text firstItem(const Text& reply) {
    std::size_t start = reply.find_first_not_of(" \t\n");
    if (start == Text::npos) return Text();
    if (reply[start] == '"') {
        const std::size_t close = reply.find('"', start + 1);
        // A missing closing quote takes the rest of the reply. Commas inside quotes are kept:
        // "a,b",c gives a,b.
        return reply.substr(start + 1, close == Text::npos ? Text::npos : close - start - 1);
    }
    // Blanks before the comma stay in the item.
    const std::size_t comma = reply.find(',', start);
    return reply.substr(start, comma == Text::npos ? Text::npos : comma - start);
}

Text leftText(const Text& text, int count) {
    if (count < 0) raiseError(error::illegalFunctionCall);
    // A count beyond the text's length gives the whole text.
    return text.substr(0, static_cast<std::size_t>(count));
}

int findText(int start, const Text& haystack, const Text& needle) {
    if (start < 1) raiseError(error::illegalFunctionCall);
    const auto length = static_cast<int>(haystack.size());
    // This test comes before the one for an empty needle, so a start past the end gives 0 even
    // then.
    if (haystack.empty() || start > length) return 0;
    if (needle.empty()) return start;
    const std::size_t found = haystack.find(needle, static_cast<std::size_t>(start - 1));
    // Positions count from 1, and 0 means not found: looking for a in abab from 2 gives 3.
    return found == Text::npos ? 0 : static_cast<int>(found) + 1;
}

}  // namespace kw
