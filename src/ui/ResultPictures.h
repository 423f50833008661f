// The two result pictures of a send, 16 x 16 with a transparent background, as XPM data (one
// character per pixel, "None" for transparent) that either window turns into its pictures:
// picture 0 after a successful send, picture 1 after a failed one.
#pragma once

namespace kvor::pictures {

// Picture 0: a smiling face wearing sunglasses.
inline const char* const kSendSucceeded[] = {
    "16 16 5 1",
    ". c None",
    "o c #281E0A",
    "y c #FFD23F",
    "k c #101010",
    "w c #FFFFFF",
    "................",
    ".....oooooo.....",
    "...ooyyyyyyoo...",
    "..oyyyyyyyyyyo..",
    ".oyyyyyyyyyyyyo.",
    ".okkkkkkkkkkkko.",
    "okkwkkkkkkwkkkko",
    "oykkkkkyykkkkkyo",
    "oyykkkyyyykkkyyo",
    "oyyyyyyyyyyyyyyo",
    "oyyyyyyyyyyyyyyo",
    ".oyyoyyyyyyoyyo.",
    ".oyyyooooooyyyo.",
    "..oyyyyyyyyyyo..",
    "...ooyyyyyyoo...",
    ".....oooooo....."
};

// Picture 1: a frowning face with a thumbs-down.
inline const char* const kSendFailed[] = {
    "16 16 5 1",
    ". c None",
    "o c #281E0A",
    "y c #FFD23F",
    "s c #F0BE8C",
    "d c #AA6E3C",
    "..oooooo........",
    ".oyyyyyyo.......",
    "oyyyyyyyyo......",
    "oyoyyyyoyo......",
    "oyyyyyyyyo......",
    "oyyyyyyyyo......",
    "oyyooooyyo......",
    "oyoyyyyoyo.oooo.",
    ".oyyyyyyo.osssso",
    "..oooooo.odddsso",
    ".........ossssdo",
    ".........odddsso",
    ".........ossssso",
    "..........ossoo.",
    "..........osso..",
    "...........oo..."
};

}  // namespace kvor::pictures
