# Writes the text file IN as OUT with Windows' line ends (CR LF), as Notepad shows them: cmake
# -DIN=FILE -DOUT=FILE -P crlf_text.cmake. A text that has them already keeps them once.
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
