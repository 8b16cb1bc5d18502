/*
 * Splits a byte stream into CSV records without loading it whole: fill loads the buffer, peek and
 * get hand out single bytes with -1 for the end of input, and next builds the fields of one record
 * from them. Two line counts run along, because a quoted field may span lines: physicalLine_ moves
 * on at line feeds, and recordLine_ keeps where the current record began.
 */
#include "script/CsvInput.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kw {

// Drops whatever the buffer still holds, so it may be called only when all of it has been taken.
void CsvReader::fill() {
    position_ = 0;
    length_ = 0;
    while (!ended_) {
        const ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
        if (got > 0) {
            length_ = static_cast<std::size_t>(got);
            return;
        }
        if (got == 0) {
            ended_ = true;
        } else if (errno != EINTR) {
            throw CsvReadFailed{errno};
        }
    }
}

int CsvReader::peek() {
    if (position_ == length_) fill();
    if (position_ == length_) return -1;
    // Through unsigned char, so that the byte 0xff comes out as 255 and not as the -1 that means
    // the end.
    return static_cast<unsigned char>(buffer_[position_]);
}

int CsvReader::get() {
    const int c = peek();
    if (c >= 0) ++position_;
    return c;
}

bool CsvReader::next(std::vector<std::string>& fields) {
    if (!started_) {
        started_ = true;
        static const char bom[] = "\xef\xbb\xbf";
        if (peek() == 0xef && length_ - position_ >= 3 && std::memcmp(buffer_ + position_, bom, 3) == 0)
            position_ += 3;
    }
    recordLine_ = physicalLine_;
    int c = get();
    if (c < 0) return false;
    std::size_t count = 0;
    const auto newField = [&]() -> std::string& {
        if (count == fields.size()) fields.emplace_back();
        std::string& field = fields[count++];
        field.clear();
        return field;
    };
    for (;;) {
        std::string& field = newField();
        if (c == '"') {
            for (;;) {
                c = get();
                if (c < 0) throw CsvProblem{recordLine_, "a quoted field is not closed"};
                if (c == '"') {
                    // A doubled quote stands for one: "a""b" gives a"b. A single one ends the
                    // field.
                    if (peek() != '"') break;
                    get();
                } else if (c == '\n') {
                    ++physicalLine_;
                }
                field += static_cast<char>(c);
            }
            c = get();
            if (c == '\r' && peek() == '\n') c = get();
            if (c != ',' && c != '\n' && c >= 0)
                throw CsvProblem{physicalLine_, "text after the closing quote of a field"};
        } else {
            while (c >= 0 && c != ',' && c != '\n') {
                if (c == '\r' && peek() == '\n') {
                    c = get();
                    break;
                }
                if (c == '"') throw CsvProblem{physicalLine_, "a quote inside a field not in quotes"};
                field += static_cast<char>(c);
                c = get();
            }
        }
        if (c != ',') break;
        // At the end of input this is -1 and the loop still adds a field, so "a," gives two
        // fields, the second empty.
        c = get();
    }
    if (c == '\n') ++physicalLine_;
    fields.resize(count);
    return true;
}

std::string csvField(const std::string& text) {
    // Quotes are added only where reading back needs them: a,b becomes "a,b" and a"b becomes
    // "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace kw
