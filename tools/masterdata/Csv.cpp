/*
 * Parses CSV text into a header and records, and formats single values for output. parseCsv drops
 * a byte-order mark, checks the whole text as UTF-8 and then makes one pass over the bytes,
 * keeping the open field, the open record and the current line. Two lambdas close a field and a
 * record. Every failure is thrown as a MasterDataError that names the file, so a caller gets
 * either a complete CsvFile or none.
 */
#include "tools/masterdata/Csv.h"

namespace masterdata {
namespace {

// Index of the first byte that does not belong to a valid UTF-8 sequence, or npos.
std::size_t invalidUtf8At(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        if (c < 0x80) {
            length = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // 0xC0 and 0xC1 could only begin an overlong form of an ASCII character, so two-byte
            // leads start at 0xC2.
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
        } else {
            return i;
        }
        // A sequence cut off by the end of the text is reported at its lead byte; this also keeps
        // the loop below within bounds.
        if (i + length > text.size()) return i;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return i;
        }
        i += length;
    }
    return std::string_view::npos;
}

}  // namespace

CsvFile parseCsv(std::string_view text, const std::string& fileName) {
    CsvFile file;
    file.name = fileName;
    // Left in place, the mark would become part of the first header name.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    if (const auto bad = invalidUtf8At(text); bad != std::string_view::npos) {
        int line = 1;
        for (std::size_t i = 0; i < bad; ++i) line += text[i] == '\n' ? 1 : 0;
        throw MasterDataError({{fileName, line, "", "the file is not valid UTF-8"}});
    }

    std::vector<CsvRecord> records;
    CsvRecord current;
    std::string field;
    bool fieldStarted = false;  // the record has at least one character or separator
    int line = 1;
    current.line = 1;
    std::size_t i = 0;

    // The moved-from string has no specified content, so it is cleared before reuse.
    auto endField = [&] {
        current.cells.push_back(std::move(field));
        field.clear();
    };
    auto endRecord = [&] {
        // A line without any character is dropped, while a line holding just a comma yields two
        // empty cells.
        if (fieldStarted) {
            endField();
            records.push_back(std::move(current));
        }
        current = CsvRecord{};
        fieldStarted = false;
    };

    while (i < text.size()) {
        const char c = text[i];
        // A quote after other characters of the field is ordinary text: ab"c keeps it.
        if (c == '"' && field.empty()) {
            // A quoted field: runs to the closing quote; "" inside is one quote.
            fieldStarted = true;
            const int startLine = line;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                // Line breaks inside quotes still count, or later records would report wrong
                // lines.
                if (text[i] == '\n') ++line;
                field += text[i++];
            }
            if (!closed) throw MasterDataError({{fileName, startLine, "", "a quoted field is not closed"}});
            if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                throw MasterDataError({{fileName, line, "", "text follows the closing quote of a field"}});
            }
            continue;
        }
        if (c == ',') {
            fieldStarted = true;
            endField();
            ++i;
            continue;
        }
        // A carriage return is skipped just before a line feed; elsewhere it stays in the field.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        if (c == '\n') {
            endRecord();
            ++line;
            current.line = line;
            ++i;
            continue;
        }
        if (!fieldStarted) current.line = line;
        fieldStarted = true;
        field += c;
        ++i;
    }
    // The last record may lack a line end; after a final line end this call adds nothing.
    endRecord();

    if (records.empty()) throw MasterDataError({{fileName, 0, "", "the file has no header row"}});
    file.header = std::move(records.front());
    file.records.assign(std::make_move_iterator(records.begin() + 1), std::make_move_iterator(records.end()));
    return file;
}

std::string csvField(std::string_view value) {
    const bool quote = value.find_first_of(",\"\n\r") != std::string_view::npos ||
                       (!value.empty() && (value.front() == ' ' || value.back() == ' '));
    if (!quote) return std::string(value);
    std::string out = "\"";
    for (char c : value) {
        // An inner quote is doubled, so a"b is written as "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace masterdata
