# cmake -DIN=<lupdate's .ts> -DOUT=<.ts> -P pseudo-translate.cmake
#
# The pseudo-translation: every text wrapped in [[ ]] and lengthened by a
# third, so that a window showing it shows at a glance any text that slipped
# past tr() and any that the layout cuts. Placeholders (%1) stay in the text,
# and a file filter's pattern ("All files (*)") stays at its end, where the
# file dialog reads it.
cmake_minimum_required(VERSION 3.25)

file(READ "${IN}" rest)
set(done "")
set(filler "ééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééé")
while(TRUE)
    string(FIND "${rest}" "<source>" start)
    if(start EQUAL -1)
        break()
    endif()
    math(EXPR text_start "${start} + 8")
    string(SUBSTRING "${rest}" 0 ${text_start} head)
    string(SUBSTRING "${rest}" ${text_start} -1 rest)
    string(APPEND done "${head}")
    string(FIND "${rest}" "</source>" text_end)
    string(SUBSTRING "${rest}" 0 ${text_end} text)
    set(pattern "")
    if(text MATCHES "^(.*)( \\(\\*[^)]*\\))$")
        set(text "${CMAKE_MATCH_1}")
        set(pattern "${CMAKE_MATCH_2}")
    endif()
    # The length the user sees: an entity or a written byte is one character.
    string(REGEX REPLACE "&[a-z]+;|<byte[^>]*>" "x" plain "${text}")
    string(LENGTH "${plain}" length)
    math(EXPR extra "(${length} + 2) / 3 * 2") # the filler's character takes two bytes
    string(SUBSTRING "${filler}" 0 ${extra} padding)
    # Up to the translation, which lupdate leaves empty and unfinished.
    string(FIND "${rest}" "<translation" translation)
    string(SUBSTRING "${rest}" 0 ${translation} between)
    string(APPEND done "${between}<translation>[[${text}${padding}]]${pattern}</translation>")
    string(SUBSTRING "${rest}" ${translation} -1 rest)
    string(FIND "${rest}" "</translation>" translation_end)
    math(EXPR after "${translation_end} + 14")
    string(SUBSTRING "${rest}" ${after} -1 rest)
endwhile()
string(APPEND done "${rest}")
file(WRITE "${OUT}" "${done}")
