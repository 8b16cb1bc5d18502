// SPDX-License-Identifier: MIT
#include "script/CsvInput.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace kw {

namespace {

constexpr const char* crAlone = "lines end in CR alone; they must end in LF or CR LF";

// The bytes that end a field not in quotes, or are a fault in it, and so
// the bytes that put a written field in quotes: one look up a byte, as most
// of a batch's bytes are in such fields.
constexpr auto endsPlainField = [] {
    std::array<bool, 256> ends{};
    for (const unsigned char code : {',', '\n', '\r', '"'}) ends[code] = true;
    return ends;
}();

// The first byte of [at, end) that ends a plain field, or end, eight bytes
// at a time: the four such bytes are below '-', as few others in a batch
// are. Of the bytes a word flags as below it, the lowest is always a true
// one (a false one only follows a true one), and once the word is read as
// little-endian it is the first in memory.
const char* plainFieldEnd(const char* at, const char* end) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    static_assert(',' < '-' && '\n' < '-' && '\r' < '-' && '"' < '-');
    while (end - at >= 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        const std::uint64_t below = (word - ones * '-') & ~word & highs;
        if (below == 0) {
            at += 8;
            continue;
        }
        at += std::countr_zero(below) / 8;
        if (endsPlainField[static_cast<unsigned char>(*at)]) return at;
        ++at;
    }
    while (at < end && !endsPlainField[static_cast<unsigned char>(*at)]) ++at;
    return at;
}

}  // namespace

bool CsvReader::more() {
    // What is left unread moves to the front, so a look ahead (a CR before
    // its LF, the mark at the start) can span two reads.
    if (position_ > 0) {
        std::memmove(buffer_, buffer_ + position_, length_ - position_);
        length_ -= position_;
        position_ = 0;
    }
    while (!ended_ && length_ < sizeof buffer_) {
        if (beforeWait_) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 0) != 1) beforeWait_();
        }
        const ssize_t got = ::read(fd_, buffer_ + length_, sizeof buffer_ - length_);
        if (got > 0) {
            length_ += static_cast<std::size_t>(got);
            return true;
        }
        if (got == 0) {
            ended_ = true;
        } else if (errno != EINTR) {
            throw CsvReadFailed{errno};
        }
    }
    return false;
}

void CsvReader::start() {
    started_ = true;
    static const unsigned char mark[] = {0xef, 0xbb, 0xbf};
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(buffer_[position_ + i]); };
    // Enough bytes to tell: two, or three while they may still be the mark.
    for (;;) {
        const std::size_t have = length_ - position_;
        bool mayBeMark = true;
        for (std::size_t i = 0; i < have && i < 3; ++i) mayBeMark = mayBeMark && at(i) == mark[i];
        if (have >= 3 || (have >= 2 && !mayBeMark)) break;
        if (!more()) break;
    }
    const std::size_t have = length_ - position_;
    if (have >= 3 && at(0) == mark[0] && at(1) == mark[1] && at(2) == mark[2]) {
        position_ += 3;
        return;
    }
    if (have >= 2) {
        const unsigned char a = at(0), b = at(1);
        // A UTF-16 mark, or ASCII text with a zero byte before or after
        // each character.
        if ((a == 0xff && b == 0xfe) || (a == 0xfe && b == 0xff) || ((a == 0) != (b == 0)))
            throw CsvProblem{1, "the file looks like UTF-16; the cases must be UTF-8 or ASCII"};
    }
}

void CsvReader::tooLong() const {
    throw CsvProblem{recordLine_, "a line longer than 1 MiB (" + std::to_string(maxRecordBytes) + " bytes)"};
}

bool CsvReader::next(std::vector<std::string_view>& fields) {
    if (!started_) start();
    recordLine_ = physicalLine_;
    recordBytes_ = 0;
    blank_ = false;
    if (position_ == length_ && !more()) return false;
    if (!readInPlace(fields)) readPiecewise(fields);
    return true;
}

bool CsvReader::readInPlace(std::vector<std::string_view>& fields) {
    const char* const begin = buffer_ + position_;
    const char* const end = buffer_ + length_;
    std::size_t count = 0;
    const char* field = begin;
    for (const char* at = begin;; ++at) {
        at = plainFieldEnd(at, end);
        if (at == end) return false;
        const char c = *at;
        if (c == '"') return false;
        const char* lineEnd = at;
        if (c == '\r') {
            if (at + 1 == end || at[1] != '\n') return false;
            ++at;
        }
        if (count == fields.size()) fields.emplace_back();
        fields[count++] = std::string_view(field, static_cast<std::size_t>(lineEnd - field));
        if (c == ',') {
            field = at + 1;
            continue;
        }
        // Shorter than the buffer, so within the bound.
        recordBytes_ = static_cast<std::size_t>(lineEnd - begin);
        if (count == 1 && recordBytes_ == 0) blank_ = true;
        position_ = static_cast<std::size_t>(at + 1 - buffer_);
        ++physicalLine_;
        fields.resize(count);
        return true;
    }
}

void CsvReader::readPiecewise(std::vector<std::string_view>& fields) {
    // Every byte of the record but its line end counts toward the bound, and
    // is counted before it is kept.
    const auto consume = [&](std::size_t count) {
        recordBytes_ += count;
        if (recordBytes_ > maxRecordBytes) tooLong();
        position_ += count;
    };
    const auto keep = [&](std::string& field, std::size_t count) {
        const char* from = buffer_ + position_;
        consume(count);
        field.append(from, count);
    };
    // The next byte, -1 at the end of the input.
    const auto peek = [&]() -> int {
        if (position_ == length_ && !more()) return -1;
        return static_cast<unsigned char>(buffer_[position_]);
    };
    // A CR has been read: the line ends if an LF follows.
    const auto lineEndAfterCr = [&] {
        ++position_;
        if (peek() != '\n') throw CsvProblem{physicalLine_, crAlone};
        ++position_;
    };

    std::size_t count = 0;
    bool quotedFirst = false;
    for (;;) {
        if (count == copied_.size()) copied_.emplace_back();
        std::string& field = copied_[count++];
        field.clear();
        int c = peek();
        if (c == '"') {
            quotedFirst = quotedFirst || count == 1;
            consume(1);
            for (;;) {
                if (peek() < 0) throw CsvProblem{recordLine_, "a quoted field is not closed"};
                const char* begin = buffer_ + position_;
                const char* end = buffer_ + length_;
                const char* quote = static_cast<const char*>(std::memchr(begin, '"', end - begin));
                const char* stop = quote != nullptr ? quote : end;
                physicalLine_ += std::count(begin, stop, '\n');
                keep(field, static_cast<std::size_t>(stop - begin));
                if (quote == nullptr) continue;
                consume(1);
                if (peek() != '"') break;
                keep(field, 1);
            }
            c = peek();
            if (c == '\r') {
                lineEndAfterCr();
                c = '\n';
            } else if (c == ',' || c == '\n') {
                ++position_;
            } else if (c >= 0) {
                throw CsvProblem{physicalLine_, "text after the closing quote of a field"};
            }
        } else {
            for (;;) {
                if (peek() < 0) {
                    c = -1;
                    break;
                }
                const char* begin = buffer_ + position_;
                const char* end = buffer_ + length_;
                const char* stop = begin;
                while (stop < end && !endsPlainField[static_cast<unsigned char>(*stop)]) ++stop;
                keep(field, static_cast<std::size_t>(stop - begin));
                if (stop == end) continue;
                c = *stop;
                if (c == '"') throw CsvProblem{physicalLine_, "a quote inside a field not in quotes"};
                if (c == '\r') {
                    lineEndAfterCr();
                    c = '\n';
                } else {
                    ++position_;
                }
                break;
            }
        }
        if (c != ',') break;
        // The comma counts toward the bound: a line of commas alone is as
        // long as its fields are many.
        if (++recordBytes_ > maxRecordBytes) tooLong();
    }
    if (count == 1 && recordBytes_ == 0 && !quotedFirst) blank_ = true;
    ++physicalLine_;
    fields.assign(copied_.begin(), copied_.begin() + static_cast<std::ptrdiff_t>(count));
}

void appendCsvField(std::string_view text, std::string& out) {
    if (std::none_of(text.begin(), text.end(),
                     [](char c) { return endsPlainField[static_cast<unsigned char>(c)]; })) {
        out.append(text);
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::string csvField(const std::string& text) {
    std::string field;
    appendCsvField(text, field);
    return field;
}

}  // namespace kw
