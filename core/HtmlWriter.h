// The line writers of the HTML page that the content export writes beside its pictures and
// sounds. The page is UTF-8 and says so; every text is escaped and every file reference
// percent-encoded, so Japanese titles and file names with '&', '<' or '#' survive.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

// "&", "<", ">" and '"' as character references; everything else as it is.
std::string EscapeHtmlText(std::string_view text);
// folder + "/" + name as a relative URL: every byte other than letters, digits, "-._~" and
// "/" as %XX (upper-case hex), so UTF-8 names resolve and no name reads as a scheme or query.
std::string MakeHtmlFileUrl(std::string_view folder, std::string_view name);

// <HTML>, <HEAD>, the charset <META>, <TITLE>title</TITLE>, </HEAD>, <BODY>, one per line.
void WriteHtmlHeader(std::ostream& out, std::string_view title);
void WriteHtmlFooter(std::ostream& out);
void WriteHtmlBreak(std::ostream& out);
void WriteHtmlRule(std::ostream& out);
void WriteHtmlImage(std::ostream& out, std::string_view folder, std::string_view name);
void WriteHtmlLink(std::ostream& out, std::string_view folder, std::string_view name, std::string_view text);
