// An information box with no owner window. Without a display the caption and text go to stderr.
#pragma once

void showNoticeBox(const char* caption, const char* text);
