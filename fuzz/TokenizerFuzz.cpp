// Tokenizer on arbitrary text, with a few registered words and symbols.
#include "imaging/Tokenizer.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Tokenizer* tokenizer = [] {
        auto* t = new Tokenizer();
        for (const char* word : {"set", "inc", "quit", "==", "->",
                                 "stra\xDF"
                                 "e"})
            t->AddSymbol(word);
        return t;
    }();
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Token> tokens = tokenizer->Tokenize(text);
    size_t total = 0;
    for (const Token& token : tokens)
        total += token.text.size();
    // Every token holds at most its own bytes, plus "*/" for an open comment.
    if (tokens.size() > size || total > size + 2)
        __builtin_trap();
    tokenizer->RemoveComments(tokens);
    tokenizer->RemoveNewlines(tokens);
    return 0;
}
