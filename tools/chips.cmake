# The chip library and the VCO library.
#
# chipkey_tool makes the cipher's key pair once per build folder: the
# enciphering half stays in ${CMAKE_BINARY_DIR}/chipkey (never installed), the
# deciphering half goes to the machine-wide settings file etc/quenwick.conf of
# the stage tree. chiplib_tool then builds libBackup/Chip2.00/Marrowind.lib
# from data/chips/*.chip and checks it with the program's reader. The VCO
# libraries of data/vco are plain text and are copied to libBackup/VCO.

foreach(tool chipkey_tool chiplib_tool)
    add_executable(${tool} ${tool}.cpp)
    set_target_properties(${tool} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
    target_link_libraries(${tool} PRIVATE quenwick_pll)
endforeach()

set(QW_CHIP_KEY ${CMAKE_BINARY_DIR}/chipkey/enciphering.key)
set(QW_SETTINGS_FILE ${QW_STAGE_DIR}/etc/quenwick.conf)
set(QW_CHIP_LIBRARY ${QW_STAGE_DIR}/libBackup/Chip2.00/Marrowind.lib)

add_custom_command(OUTPUT ${QW_CHIP_KEY} ${QW_SETTINGS_FILE}
    COMMAND chipkey_tool ${QW_CHIP_KEY} ${QW_SETTINGS_FILE}
    DEPENDS chipkey_tool
    COMMENT "Making the chip library key"
    VERBATIM)

file(GLOB chip_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/chips/*.chip)
add_custom_command(OUTPUT ${QW_CHIP_LIBRARY}
    COMMAND chiplib_tool ${QW_CHIP_KEY} ${QW_CHIP_LIBRARY} ${chip_sources}
    DEPENDS chiplib_tool ${QW_CHIP_KEY} ${chip_sources}
    COMMENT "Building the chip library"
    VERBATIM)

set(vco_outputs "")
file(GLOB vco_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/vco/*.lib ${PROJECT_SOURCE_DIR}/data/vco/searchOrder.txt)
foreach(src IN LISTS vco_sources)
    get_filename_component(name ${src} NAME)
    set(out ${QW_STAGE_DIR}/libBackup/VCO/${name})
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E copy ${src} ${out}
        DEPENDS ${src}
        VERBATIM)
    list(APPEND vco_outputs ${out})
endforeach()

add_custom_target(quenwick_chip_data ALL DEPENDS ${QW_SETTINGS_FILE} ${QW_CHIP_LIBRARY} ${vco_outputs})

install(FILES ${QW_SETTINGS_FILE} DESTINATION etc)
install(FILES ${QW_CHIP_LIBRARY} DESTINATION libBackup/Chip2.00)
install(FILES ${vco_outputs} DESTINATION libBackup/VCO)
