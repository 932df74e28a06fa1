# cmake -DPROGRAM=<executable> -DPART=<file> -P holds-file.cmake
#
# Fails unless the program holds the file's bytes: a resource the linker
# dropped is not in it.
cmake_minimum_required(VERSION 3.25)
file(READ "${PART}" part HEX)
file(READ "${PROGRAM}" program HEX)
# Hex digits pair up from the start of each; a match at an odd digit is none.
set(from 0)
while(TRUE)
    string(SUBSTRING "${program}" ${from} -1 rest)
    string(FIND "${rest}" "${part}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${PROGRAM} does not hold ${PART}")
    endif()
    math(EXPR odd "(${from} + ${at}) % 2")
    if(NOT odd)
        message(STATUS "${PROGRAM} holds ${PART}")
        return()
    endif()
    math(EXPR from "${from} + ${at} + 1")
endwhile()
