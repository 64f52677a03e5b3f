/*
 * Renders a located problem as one line of text and packs a list of problems into an exception
 * whose what() is those lines joined by newlines.
 */
#include "tools/masterdata/Problem.h"

namespace masterdata {
namespace {

std::string joinProblems(const std::vector<Problem>& problems) {
    std::string text;
    for (const auto& problem : problems) {
        if (!text.empty()) text += '\n';
        text += problem.text();
    }
    return text;
}

}  // namespace

std::string Problem::text() const {
    std::string out = file;
    if (line > 0) out += ":" + std::to_string(line);
    if (!column.empty()) out += (out.empty() ? "" : ": ") + std::string("column ") + column;
    if (!out.empty()) out += ": ";
    return out + message;
}

// The base class is initialised before problems_, so the text is joined before the move empties
// the parameter.
MasterDataError::MasterDataError(std::vector<Problem> problems)
    : std::runtime_error(joinProblems(problems)), problems_(std::move(problems)) {}

}  // namespace masterdata
