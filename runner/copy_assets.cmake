# Copies the assets folder into the data folder next to the host; a missing source is no error.
file(MAKE_DIRECTORY "${DESTINATION}")
if(EXISTS "${SOURCE}")
    file(COPY "${SOURCE}/" DESTINATION "${DESTINATION}")
endif()
