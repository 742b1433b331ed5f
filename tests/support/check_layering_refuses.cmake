# Checks the layering check itself on small trees made here: each bad tree
# must fail with its file named, the good tree must pass.
# Run with -DCHECK=<check_layering.cmake> -DWORK=<scratch folder>.
function(run_check root expectFailure expectText)
    execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${CHECK} RESULT_VARIABLE rc ERROR_VARIABLE err
                    OUTPUT_QUIET)
    if(expectFailure AND rc EQUAL 0)
        message(FATAL_ERROR "the check passed ${root}, which breaks the layering")
    endif()
    if(NOT expectFailure AND NOT rc EQUAL 0)
        message(FATAL_ERROR "the check refused ${root}, which keeps the layering:\n${err}")
    endif()
    if(expectText)
        string(FIND "${err}" "${expectText}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "the check's report does not name ${expectText}:\n${err}")
        endif()
    endif()
endfunction()

file(REMOVE_RECURSE ${WORK})

# Every layer may include its own and lower layers, and ui/ folders the toolkit.
set(good ${WORK}/good)
file(WRITE ${good}/platform/a.h "#include <cstdint>\n")
file(WRITE ${good}/platform/ui/w.cpp "#include <QWidget>\n#include \"platform/a.h\"\n")
file(WRITE ${good}/elements/e.cpp "#include \"elements/e.h\"\n#include \"framework/f.h\"\n#include \"platform/a.h\"\n")
file(WRITE ${good}/link/l.cpp "#include \"pll/p.h\"\n#include \"elements/e.h\"\n")
file(WRITE ${good}/app/ui/m.cpp "#include \"design/d.h\"\n#include <QMainWindow>\n")
file(WRITE ${good}/tests/t.cpp "#include \"app/ui/m.h\"\n")
run_check(${good} FALSE "")

# An element including a window of the program.
set(up ${WORK}/up)
file(WRITE ${up}/elements/bad.h "#pragma once\n#include \"app/ui/main_frame.h\"\n")
run_check(${up} TRUE "elements/bad.h")

# The PLL layer reaching into the link layer from its ui/ folder.
set(upUi ${WORK}/up_ui)
file(WRITE ${upUi}/pll/ui/dialog.cpp "#include \"link/receiver.h\"\n")
run_check(${upUi} TRUE "pll/ui/dialog.cpp")

# Model code including the toolkit.
set(qt ${WORK}/qt)
file(WRITE ${qt}/drawing/plot.cpp "#include <QPainter>\n")
run_check(${qt} TRUE "drawing/plot.cpp")

file(REMOVE_RECURSE ${WORK})
