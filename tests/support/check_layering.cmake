# Two rules for the layer folders, lowest first:
#   platform, framework, drawing, elements, pll, link, design, app
# 1. Model code has no toolkit: only platform/ui, the ui/ folders and the
#    program's entry (app/main.cpp) include Qt; tools/ keeps to this rule.
# 2. A folder includes the headers of its own layer and of lower ones only,
#    its ui/ folder too. tools/, tests/, bench/ and fuzz/ may include anything.
# Run with -DROOT=<source tree>.
set(layers platform framework drawing elements pll link design app)
set(toolkitOffenders "")
set(layerOffenders "")

foreach(folder IN LISTS layers ITEMS tools)
    if(NOT EXISTS ${ROOT}/${folder})
        continue()
    endif()
    list(FIND layers ${folder} rank)
    file(GLOB_RECURSE files ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
    foreach(f IN LISTS files)
        file(RELATIVE_PATH rel ${ROOT}/${folder} ${f})
        # Rule 1: platform's own files (not its ui/) and every other folder
        # outside ui/ and the entry.
        set(modelCode TRUE)
        if(rel MATCHES "(^|/)ui/" OR "${folder}/${rel}" STREQUAL "app/main.cpp")
            set(modelCode FALSE)
        endif()
        if(folder STREQUAL "platform" AND rel MATCHES "/")
            set(modelCode FALSE)
        endif()
        if(modelCode)
            file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*<Q")
            if(hits)
                list(APPEND toolkitOffenders ${f})
            endif()
        endif()
        # Rule 2.
        if(rank EQUAL -1)
            continue()
        endif()
        file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
        foreach(line IN LISTS includes)
            string(REGEX MATCH "\"([A-Za-z0-9_]+)/" match "${line}")
            list(FIND layers "${CMAKE_MATCH_1}" includedRank)
            if(includedRank GREATER rank)
                string(STRIP "${line}" line)
                list(APPEND layerOffenders "${folder}/${rel}: ${line}")
            endif()
        endforeach()
    endforeach()
endforeach()

set(report "")
if(toolkitOffenders)
    list(JOIN toolkitOffenders "\n" text)
    string(APPEND report "Toolkit included by model code:\n${text}\n")
endif()
if(layerOffenders)
    list(JOIN layerOffenders "\n" text)
    string(APPEND report "Header of a higher layer included (order: ${layers}):\n${text}\n")
endif()
if(report)
    message(FATAL_ERROR "${report}")
endif()
