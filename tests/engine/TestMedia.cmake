# Small sounds for the audio tests, made at build time with ffmpeg: a 0.3 second 440 Hz tone in
# each format the game ships or may ship. The tests find them in KESTRO_TEST_MEDIA_DIR.
find_program(KESTRO_FFMPEG ffmpeg REQUIRED)
set(KESTRO_TEST_MEDIA_DIR "${CMAKE_BINARY_DIR}/test-media")
set(_media_outputs)
foreach(_format mp3 m4a wav ogg)
    set(_codec)
    if(_format STREQUAL "m4a")
        set(_codec -c:a aac)
    elseif(_format STREQUAL "ogg")
        set(_codec -c:a libvorbis)
    endif()
    set(_output "${KESTRO_TEST_MEDIA_DIR}/tone.${_format}")
    add_custom_command(OUTPUT "${_output}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${KESTRO_TEST_MEDIA_DIR}"
        COMMAND ${KESTRO_FFMPEG} -hide_banner -loglevel error -y -f lavfi
                -i "sine=frequency=440:duration=0.3" -ac 2 -ar 44100 ${_codec} "${_output}"
        COMMENT "Generating the test sound tone.${_format}")
    list(APPEND _media_outputs "${_output}")
endforeach()
add_custom_target(kestro_test_media ALL DEPENDS ${_media_outputs})
add_dependencies(test-engine kestro_test_media)
target_compile_definitions(test-engine PRIVATE KESTRO_TEST_MEDIA_DIR="${KESTRO_TEST_MEDIA_DIR}")
