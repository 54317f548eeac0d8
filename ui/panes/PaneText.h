// Annotation texts as the tree draws, measures, searches and edits them.
#pragma once

#include <string>
#include <string_view>

// The text with every "\r\n" (the platform's line break, kept in documents) as "\n".
std::string ToDisplayText(std::string_view text);
