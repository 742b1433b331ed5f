# Installs the build into a scratch prefix and checks what the desktop and the
# program find there: the desktop entry starts the installed program, names
# an icon that the install put in place and a main category of the menus,
# and the machine-wide settings name the prefix as the install folder.
# Run with -DBUILD=<build folder> -DPREFIX=<scratch prefix>.
cmake_policy(SET CMP0057 NEW)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE rc
                OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the install failed:\n${err}")
endif()

file(READ ${PREFIX}/share/applications/quenwick.desktop entry)
foreach(key Exec Icon)
    if(NOT entry MATCHES "\n${key}=([^\n]*)\n")
        message(FATAL_ERROR "the desktop entry has no ${key}:\n${entry}")
    endif()
    set(${key} "${CMAKE_MATCH_1}")
endforeach()
if(NOT Exec STREQUAL "\"${PREFIX}/bin/quenwick\" %f")
    message(FATAL_ERROR "the desktop entry starts ${Exec}, not the installed program")
endif()
if(NOT IS_ABSOLUTE "${Icon}" OR NOT EXISTS "${Icon}")
    message(FATAL_ERROR "the desktop entry's icon ${Icon} is not an installed file")
endif()
# Menus file an entry under one of the desktop's main categories; an entry
# with additional categories only is listed nowhere or under "Other".
if(NOT entry MATCHES "\nCategories=([^\n]*)\n")
    message(FATAL_ERROR "the desktop entry has no Categories:\n${entry}")
endif()
set(categories "${CMAKE_MATCH_1}")
set(main_categories AudioVideo Audio Video Development Education Game Graphics Network Office Science Settings
                    System Utility)
set(main OFF)
foreach(category IN LISTS categories)
    if(category IN_LIST main_categories)
        set(main ON)
    endif()
endforeach()
if(NOT main)
    message(FATAL_ERROR "the desktop entry's Categories=${categories} name no main category")
endif()
file(READ "${Icon}" svg)
if(NOT svg MATCHES "^<svg ")
    message(FATAL_ERROR "the icon ${Icon} is not a picture")
endif()

file(READ ${PREFIX}/etc/quenwick-install.conf settings)
if(NOT settings MATCHES "\nInstallDir=${PREFIX}\n")
    message(FATAL_ERROR "the installed settings do not name the prefix:\n${settings}")
endif()
foreach(file bin/quenwick res/templates.dat etc/quenwick.conf)
    if(NOT EXISTS ${PREFIX}/${file})
        message(FATAL_ERROR "the install has no ${file}")
    endif()
endforeach()
