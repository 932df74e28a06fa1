#pragma once

// The program's title: the caption of its window and of every box, and the
// text the lobby's version reply is compared with.
inline constexpr char ApplicationTitle[] = "SkarnelNet v.1.3";
