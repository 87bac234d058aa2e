/*
 * Reads a state request from left to right without reporting errors: malformed text gives whatever
 * could be read. ParseStateRequest cuts out the part in parentheses and hands its comma-separated
 * pieces to AddPiece.
 */
#include "framework/StateRequest.h"

namespace {

void AddPiece(StateRequest& request, const std::string& piece)
{
    size_t first = piece.find_first_not_of(' ');
    if (first == std::string::npos)
        return;
    size_t last = piece.find_last_not_of(' ');
    std::string trimmed = piece.substr(first, last - first + 1);
    // Only the first "=" divides the piece: "a=b=c" gives key "a" and value "b=c".
    size_t equals = trimmed.find('=');
    if (equals == std::string::npos)
        return;
    request.parameters[trimmed.substr(0, equals)] = trimmed.substr(equals + 1);
}

} // namespace

StateRequest ParseStateRequest(const std::string& text)
{
    StateRequest request;
    size_t open = text.find('(');
    if (open == std::string::npos) {
        request.name = text;
        return request;
    }
    request.name = text.substr(0, open);
    size_t close = text.find(')', open);
    // Without a closing parenthesis the name still counts, but no parameters are taken.
    if (close == std::string::npos)
        return request;
    // In "Play( Level=7 )" the parentheses stand at 4 and 14, so the 9 characters " Level=7 " are
    // taken and become Level with value 7.
    std::string inner = text.substr(open + 1, close - open - 1);
    if (inner.empty())
        return request;
    size_t start = 0;
    for (;;) {
        size_t comma = inner.find(',', start);
        if (comma == std::string::npos) {
            AddPiece(request, inner.substr(start));
            break;
        }
        AddPiece(request, inner.substr(start, comma - start));
        start = comma + 1;
    }
    return request;
}
