// Virtual-key codes of the keys the system knows, with the values the key table is indexed by.
#pragma once

constexpr int kKeyCount = 256;

constexpr int kKeyBackspace = 0x08;
constexpr int kKeyTab = 0x09;
constexpr int kKeyReturn = 0x0D;
constexpr int kKeyShift = 0x10;
constexpr int kKeyControl = 0x11;
constexpr int kKeyAlt = 0x12;
constexpr int kKeyEscape = 0x1B;
constexpr int kKeySpace = 0x20;
constexpr int kKeyLeft = 0x25;
constexpr int kKeyUp = 0x26;
constexpr int kKeyRight = 0x27;
constexpr int kKeyDown = 0x28;
constexpr int kKeyDigit0 = 0x30;  // '0'..'9' are 0x30..0x39
constexpr int kKeyLetterA = 0x41; // 'A'..'Z' are 0x41..0x5A
constexpr int kKeyF1 = 0x70;      // F1..F12 are 0x70..0x7B
