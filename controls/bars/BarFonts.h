// The fonts of the bars, made once from the platform's non-client metrics.
#pragma once

class CFont;

CFont& MenuBarFont();
CFont& StatusBarFont();
