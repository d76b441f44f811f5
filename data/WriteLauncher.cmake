# Run by `cmake --install`: writes the launcher and the desktop entry with the
# absolute paths of this install. Set before: VISTRAL_DATA_SOURCE,
# VISTRAL_DATA_OUTPUT, VISTRAL_BINDIR, VISTRAL_LIBEXECDIR.

# The final paths, without DESTDIR: a staged package still runs from the prefix.
foreach(dir BINDIR LIBEXECDIR)
    if(IS_ABSOLUTE "${VISTRAL_${dir}}")
        set(${dir} "${VISTRAL_${dir}}")
    else()
        set(${dir} "${CMAKE_INSTALL_PREFIX}/${VISTRAL_${dir}}")
    endif()
endforeach()
set(program "${BINDIR}/vistral")
set(launcher "${LIBEXECDIR}/vistral/vistral-desktop")

# For sh: one single-quoted word, a quote inside as '\''.
string(REPLACE "'" "'\\''" quoted "${program}")
set(VISTRAL_PROGRAM_SH "'${quoted}'")

# For the desktop entry's Exec: one double-quoted argument with \ " ` $ escaped,
# then every backslash doubled once more for the file's string escapes, and %
# doubled so no field code is read into it.
set(exec "${launcher}")
string(REPLACE "\\" "\\\\" exec "${exec}")
foreach(char "\"" "`" "$")
    string(REPLACE "${char}" "\\${char}" exec "${exec}")
endforeach()
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(VISTRAL_LAUNCHER_EXEC "\"${exec}\"")

configure_file("${VISTRAL_DATA_SOURCE}/vistral-desktop.in" "${VISTRAL_DATA_OUTPUT}/vistral-desktop" @ONLY)
configure_file("${VISTRAL_DATA_SOURCE}/vistral.desktop.in" "${VISTRAL_DATA_OUTPUT}/vistral.desktop" @ONLY)
