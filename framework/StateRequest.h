/// @file
/// A state request as posted with "App.ChangeState": a state name, optionally
/// followed by parameters in parentheses, "Play( Level=7 )".
#pragma once

#include <map>
#include <string>

/// A state request as text names it, "Play( Level=3 )": the state's name and its parameters, parsed by
/// ParseStateRequest. A plain value.
struct StateRequest {
    std::string name;
    std::map<std::string, std::string> parameters;
};

/// Splits text into the name (everything before the first "(", untrimmed)
/// and the key=value pieces between the "(" and the next ")", separated by
/// ",". Each piece loses the blanks at its ends only, so blanks next to "="
/// stay in key and value; a piece without "=" is ignored and a later piece
/// overwrites an earlier one with the same key.
StateRequest ParseStateRequest(const std::string& text);
