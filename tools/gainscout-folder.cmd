@echo off
rem gainscout-folder.cmd: normalizes every media file under a folder into the same place under
rem another folder, with gainscout.exe and ffmpeg.exe: the Windows counterpart of the bash script
rem gainscout-folder, with the same command line and the same second pass, one file at a time.
rem "gainscout-folder --help" says what it does for the user.
rem
rem File names may hold any character that Windows allows, & ^ ( ) % ! included. A name is read
rem from a FOR variable while delayed expansion is off, used in commands only between double
rem quotes (which a Windows name cannot hold), and written out only by delayed expansion (:say),
rem which CMD does not parse again. Subroutines are called without arguments, since CALL parses
rem them again. The script keeps to the CMD that wine runs in the tests as well: no && or ||, no
rem substrings in delayed expansion, no FINDSTR and FIND without switches.
setlocal EnableExtensions DisableDelayedExpansion

set "program=gainscout-folder"
set "usage=usage: gainscout-folder [-j N] [--linear-only] INPUT_FOLDER OUTPUT_FOLDER"
rem The extensions of the files taken for media (IF /I compares them in any case), and those of
rem the containers that ffmpeg writes with audio only, into which no video stream is mapped.
set "media_extensions=wav flac mp3 m4a aac ogg oga opus wma aif aiff mka mkv mp4 m4v mov webm avi wmv mpg mpeg ts mts m2ts"
set "audio_only_extensions=wav aif aiff ogg oga opus aac"

set "jobs="
set "linear_only="
set "positional_only="
set "input="
set "output="
set "names=0"
rem CMD splits arguments at "=" too, so -j=4 and --jobs=4 arrive as two words, like -j 4.
:next_argument
if "%~1"=="" goto :arguments_read
if defined positional_only goto :positional
if "%~1"=="-h" goto :help
if "%~1"=="--help" goto :help
if "%~1"=="/?" goto :help
if "%~1"=="--" goto :end_of_options
if "%~1"=="--linear-only" goto :linear_only
if "%~1"=="-j" goto :jobs_word
if "%~1"=="--jobs" goto :jobs_word
set "word=%~1"
if "%word:~0,2%"=="-j" goto :jobs_attached
if "%word:~0,1%"=="-" goto :unknown_option
:positional
set /a names+=1
if %names%==1 set "input=%~1"
if %names%==2 set "output=%~1"
shift
goto :next_argument
:end_of_options
set "positional_only=1"
shift
goto :next_argument
:linear_only
set "linear_only=1"
shift
goto :next_argument
:jobs_attached
set "jobs=%word:~2%"
shift
goto :next_argument
:jobs_word
set "message=%~1 takes a number of files"
if "%~2"=="" goto :usage_error
set "jobs=%~2"
shift
shift
goto :next_argument
:unknown_option
set "message=unknown option %word%"
goto :usage_error

:arguments_read
set "message=give an input folder and an output folder (got %names% names)"
if not "%names%"=="2" goto :usage_error
rem -j is read as on Linux, and then not used: files are done one at a time.
set "message=-j takes a number of files from 1 to 9999, not %jobs%"
if not defined jobs goto :jobs_read
set "number=%jobs%"
call :whole_number
if not defined number goto :usage_error
if %number% gtr 9999 goto :usage_error
if %number% lss 1 goto :usage_error
:jobs_read

rem The folders as given, for the lines shown, and as full paths, for the programs; neither ends
rem in a backslash ("C:\" becomes "C:", which the paths below join with a backslash again).
set "name=input"
call :without_backslash
set "name=output"
call :without_backslash
for %%f in ("%input%") do set "input_root=%%~ff"
for %%f in ("%output%") do set "output_root=%%~ff"
if "%input_root:~-1%"=="\" set "input_root=%input_root:~0,-1%"
if "%output_root:~-1%"=="\" set "output_root=%output_root:~0,-1%"
set "message=%program%: error: the input folder %input% is not a folder"
set "path_to_check=%input_root%"
call :folder_attribute
if not "%attribute%"=="d" goto :start_error
set "message=%program%: error: the output folder is the input folder: the outputs would replace the inputs"
if /i "%input_root%"=="%output_root%" goto :start_error

rem gainscout.exe beside this script (as the ZIP has them) or on the PATH; ffmpeg.exe where
rem gainscout.exe finds it: beside gainscout.exe, else on the PATH. Neither is taken from the
rem current folder (%%~$PATH: does not look there), where a planted program would run.
set "gainscout=%~dp0gainscout.exe"
if exist "%gainscout%" goto :gainscout_found
set "gainscout="
for %%p in (gainscout.exe) do set "gainscout=%%~$PATH:p"
set "message=%program%: error: gainscout.exe is neither beside %~nx0 nor on the PATH"
if not defined gainscout goto :start_error
:gainscout_found
for %%g in ("%gainscout%") do set "ffmpeg=%%~dpgffmpeg.exe"
if exist "%ffmpeg%" goto :ffmpeg_found
set "ffmpeg="
for %%p in (ffmpeg.exe) do set "ffmpeg=%%~$PATH:p"
set "message=%program%: error: ffmpeg.exe is neither beside gainscout.exe nor on the PATH"
if not defined ffmpeg goto :start_error
:ffmpeg_found

set "path_to_check=%output_root%"
call :folder_attribute
if not "%attribute%"=="d" mkdir "%output_root%" 2>nul
call :folder_attribute
set "message=%program%: error: cannot make the output folder %output%"
if not "%attribute%"=="d" goto :start_error

rem Where a file's path begins after the input folder, and whether the output folder lies inside
rem the input folder (its files are passed over).
set "name=input_root"
call :length
set /a input_length=length+1
set "name=output_root"
call :length
set /a output_length=length+1
set "output_inside="
call set "head=%%output_root:~0,%input_length%%%"
if /i "%head%"=="%input_root%\" set "output_inside=1"

rem The files that a run reads back (ffmpeg's and gainscout's output) live in a hidden folder of
rem the output folder, which is passed over like every name that begins with a dot: CMD has no
rem name of its own to tell two runs apart in TEMP (%%RANDOM%% starts from the same second).
set "scratch=%output_root%\.gainscout-folder-run"
mkdir "%scratch%" 2>nul
set "path_to_check=%scratch%"
call :folder_attribute
set "message=%program%: error: cannot make the folder %scratch%"
if not "%attribute%"=="d" goto :start_error

set "count_done=0"
set "count_skipped=0"
set "count_left=0"
set "count_failed=0"
set "count_ignored=0"
set "count_warned=0"
rem FOR /R takes "C:" for the current folder on C:, so the root of a drive keeps its backslash.
set "walk_root=%input_root%"
if "%input_root:~-1%"==":" set "walk_root=%input_root%\"
for /r "%walk_root%" %%f in (*) do (
  set "file=%%f"
  call :one_file
)
rd /s /q "%scratch%" 2>nul
echo %program%: %count_done% done, %count_skipped% skipped, %count_left% left alone, %count_failed% failed; %count_warned% warned, %count_ignored% ignored
if not "%count_failed%"=="0" exit /b 1
exit /b 0

rem One file, named by the variable file (a full path, as FOR /R gives it); adds to the counts.
:one_file
setlocal
set "result=none"
set "warned=0"
call set "relative=%%file:~%input_length%%%"
rem Names that begin with a dot, the file's own or a folder's, are passed over, and so is the
rem output folder inside the input folder.
if "%relative:~0,1%"=="." goto :one_file_end
if not "%relative:\.=%"=="%relative%" goto :one_file_end
if not defined output_inside goto :one_file_named
call set "head=%%file:~0,%output_length%%%"
if /i "%head%"=="%output_root%\" goto :one_file_end
:one_file_named
set "source=%file%"
set "shown=%input%\%relative%"
set "target=%output_root%\%relative%"
set "shown_target=%output%\%relative%"
for %%f in ("%target%") do (
  set "extension=%%~xf"
  set "base=%%~nf"
  set "target_folder=%%~dpf"
)
set "target_folder=%target_folder:~0,-1%"
set "media="
for %%e in (%media_extensions%) do if /i "%extension%"==".%%e" set "media=1"
set "result=ignored"
if not defined media goto :one_file_end

rem Done when the output exists and is newer than the input: XCOPY /D /L then lists nothing but
rem its count line, and the input's path before it otherwise. An XCOPY that fails (status 2 and
rem up: a path too long for it, for one) leaves the file to be done again.
if not exist "%target%" goto :one_file_measure
xcopy /l /d /y "%source%" "%target_folder%\" <nul >"%scratch%\xcopy.txt" 2>nul
if errorlevel 2 goto :one_file_measure
set "lines=0"
for /f "usebackq delims=" %%l in ("%scratch%\xcopy.txt") do set /a lines+=1
set "result=skipped"
if %lines% leq 1 goto :one_file_end

:one_file_measure
set "result=failed"
"%gainscout%" -- "%shown%" <nul >"%scratch%\options.txt" 2>"%scratch%\gainscout.txt"
set "status=%errorlevel%"
if "%status%"=="0" goto :one_file_measured
set "message=failed: %shown%: gainscout ended with status %status%"
call :say_error
>&2 type "%scratch%\gainscout.txt"
goto :one_file_end
:one_file_measured
find "gainscout: warning: " <"%scratch%\gainscout.txt" >nul
if errorlevel 1 goto :one_file_warnings_shown
set "warned=1"
>&2 type "%scratch%\gainscout.txt"
:one_file_warnings_shown
rem The warnings are told apart by their words after the input's name: a name that held those
rem words itself would make a file look refused, never the other way round.
set "message=failed: %shown%: gainscout says that the second pass will fail"
find ": the second pass will fail: " <"%scratch%\gainscout.txt" >nul
if not errorlevel 1 goto :one_file_refused
if not defined linear_only goto :one_file_linear
find ": loudnorm will normalize dynamically" <"%scratch%\gainscout.txt" >nul
if errorlevel 1 goto :one_file_linear
set "message=left alone: %shown%: loudnorm would normalize it dynamically (--linear-only)"
call :say
set "result=left"
goto :one_file_end

:one_file_linear
rem The option string, read back and checked for its shape: it is pasted into the command line
rem unquoted, as its two words.
rem (A line end after it, which gainscout does not write, so that every SET /P reads it whole.)
>>"%scratch%\options.txt" echo.
set "options=none"
set /p options=<"%scratch%\options.txt"
set "message=failed: %shown%: gainscout printed no option string"
if not "%options:~0,13%"=="-af loudnorm=" goto :one_file_refused
if not "%options:~-21%"==":print_format=summary" goto :one_file_refused
set "filter=%options:~4%"
if not "%filter: =%"=="%filter%" goto :one_file_refused

rem The stream that ffmpeg picks for the first pass (-vn, to the null muxer), from the first line
rem of its stream mapping, "  Stream #0:1 -> #0:0 (flac (native) -> pcm_s16le (native))": which
rem one it is depends on ffmpeg's version (4.1 takes the stream with the most channels, later
rem versions one marked default first), so it is asked of the ffmpeg that gainscout runs.
"%ffmpeg%" -nostdin -hide_banner -i "%source%" -vn -t 0 -f null - <nul >nul 2>"%scratch%\probe.txt"
find "  Stream #0:" <"%scratch%\probe.txt" | find " -> #0:0 " >"%scratch%\mapping.txt"
set "stream="
for /f "usebackq tokens=1-4" %%a in ("%scratch%\mapping.txt") do if not defined stream if "%%a"=="Stream" if "%%c"=="->" if "%%d"=="#0:0" set "stream=%%b"
set "message=failed: %shown%: ffmpeg names no audio stream to normalize"
if not defined stream goto :one_file_refused
set "number=%stream:~3%"
call :whole_number
if not defined number goto :one_file_refused
set "stream=%number%"
rem gainscout names the stream it measured when there are several; it must be the same.
find " audio streams and loudnorm measured stream 0:" <"%scratch%\gainscout.txt" >nul
if errorlevel 1 goto :one_file_stream_known
set "message=failed: %shown%: gainscout measured another stream than 0:%stream%, which ffmpeg picks"
find "(-map 0:v? -map 0:%stream%)" <"%scratch%\gainscout.txt" >nul
if errorlevel 1 goto :one_file_refused
:one_file_stream_known

rem The codec and the sample rate, from the stream's line in ffmpeg's description of the input
rem (the input alone: the description of the output that follows has the same stream numbers):
rem   Stream #0:1(eng): Audio: flac, 44100 Hz, stereo, s32 (24 bit) (default)
"%ffmpeg%" -nostdin -hide_banner -i "%source%" <nul >nul 2>"%scratch%\input.txt"
type nul >"%scratch%\candidates.txt"
find "Stream #0:%stream%:" <"%scratch%\input.txt" >>"%scratch%\candidates.txt"
find "Stream #0:%stream%(" <"%scratch%\input.txt" >>"%scratch%\candidates.txt"
find "Stream #0:%stream%[" <"%scratch%\input.txt" >>"%scratch%\candidates.txt"
find ": Audio: " <"%scratch%\candidates.txt" >"%scratch%\audio.txt"
rem The first line found, alone in a file of its own, and its parts: the codec after "Audio:",
rem and the rate in the second or third part between commas.
set "line="
set /p line=<"%scratch%\audio.txt"
call :say_line >"%scratch%\line.txt"
set "codec=unknown"
for /f "usebackq tokens=1-4 delims=, " %%a in ("%scratch%\line.txt") do if "%%a"=="Stream" if "%%c"=="Audio:" set "codec=%%d"
set "piece2=none"
for /f "usebackq tokens=2 delims=," %%a in ("%scratch%\line.txt") do set "piece2=%%a"
set "piece3=none"
for /f "usebackq tokens=3 delims=," %%a in ("%scratch%\line.txt") do set "piece3=%%a"
set "rate="
for /f "tokens=1,2" %%r in ("%piece2%") do if "%%s"=="Hz" set "rate=%%r"
if defined rate goto :one_file_rate_read
for /f "tokens=1,2" %%r in ("%piece3%") do if "%%s"=="Hz" set "rate=%%r"
:one_file_rate_read
set "message=failed: %shown%: ffmpeg gives no sample rate of stream 0:%stream%"
set "number=%rate%"
call :whole_number
if not defined number goto :one_file_refused
set "rate=%number%"

set "video=-map 0:v? -c:v copy"
for %%e in (%audio_only_extensions%) do if /i "%extension%"==".%%e" set "video="
set "audio="
if "%codec:~0,4%"=="pcm_" set "audio=-c:a %codec%"
if "%codec%"=="flac" set "audio=-c:a flac"
if "%codec%"=="alac" set "audio=-c:a alac"
rem Written beside the output under a name that begins with a dot and keeps the extension, which
rem chooses the muxer, and renamed to the output's name only when ffmpeg succeeded.
mkdir "%target_folder%" 2>nul
set "partial=%target_folder%\.%base%.partial%extension%"
"%ffmpeg%" -nostdin -hide_banner -loglevel error -y -i "%source%" %video% -map 0:%stream% %audio% %options% -ar %rate% "%partial%" <nul 2>"%scratch%\ffmpeg.txt"
set "status=%errorlevel%"
if "%status%"=="0" goto :one_file_written
del /f /q "%partial%" 2>nul
set "message=failed: %shown%: the second pass (ffmpeg) ended with status %status%"
call :say_error
>&2 type "%scratch%\ffmpeg.txt"
set "warned=0"
goto :one_file_end
:one_file_written
move /y "%partial%" "%target%" >nul 2>"%scratch%\move.txt"
if exist "%partial%" goto :one_file_not_moved
if not exist "%target%" goto :one_file_not_moved
set "message=done: %shown% -> %shown_target%"
call :say
set "result=done"
goto :one_file_end
:one_file_not_moved
del /f /q "%partial%" 2>nul
set "message=failed: %shown%: cannot rename the output into place"
call :say_error
>&2 type "%scratch%\move.txt"
set "warned=0"
goto :one_file_end

:one_file_refused
call :say_error
set "warned=0"
set "result=failed"
:one_file_end
endlocal & set "outcome=%result% %warned%"
for /f "tokens=1" %%a in ("%outcome%") do set /a count_%%a+=1
for /f "tokens=2" %%a in ("%outcome%") do set /a count_warned+=%%a
exit /b 0

rem Writes the variable message as a line on standard output (:say) or standard error
rem (:say_error), by delayed expansion, which leaves every character of a name as it is.
:say
setlocal EnableDelayedExpansion
echo !message!
endlocal
exit /b 0
:say_error
setlocal EnableDelayedExpansion
>&2 echo !message!
endlocal
exit /b 0

rem Writes the variable line as it is, by delayed expansion.
:say_line
setlocal EnableDelayedExpansion
echo !line!
endlocal
exit /b 0

rem Leaves number set when it holds a whole number written without sign or leading zeros
rem ("0" is one), and clears it otherwise. SET /A reads what it is given as an expression, so
rem the text is taken for a number only when SET /A gives it back unchanged.
:whole_number
set "whole="
if not defined number exit /b 0
set /a "whole=number" 2>nul
if not "%whole%"=="%number%" set "number="
exit /b 0

rem Removes the backslashes at the end of the variable that name names, but leaves "\" and "C:\".
:without_backslash
call set "value=%%%name%%%"
:without_backslash_next
if not "%value:~-1%"=="\" goto :without_backslash_done
if "%value%"=="\" goto :without_backslash_done
if "%value:~1%"==":\" goto :without_backslash_done
set "value=%value:~0,-1%"
goto :without_backslash_next
:without_backslash_done
set "%name%=%value%"
exit /b 0

rem Sets attribute to d when path_to_check names a folder.
:folder_attribute
set "attribute="
for %%f in ("%path_to_check%") do set "attribute=%%~af"
if defined attribute set "attribute=%attribute:~0,1%"
exit /b 0

rem Sets length to the number of characters of the variable that name names.
:length
call set "text=%%%name%%%"
set "length=0"
:length_next
if "%text%"=="" exit /b 0
set "text=%text:~1%"
set /a length+=1
goto :length_next

:usage_error
setlocal EnableDelayedExpansion
>&2 echo %program%: error: !message!
>&2 echo %usage%
>&2 echo Try %program% --help for more information.
endlocal
exit /b 2

:start_error
call :say_error
exit /b 2

:help
echo %usage%
echo.
echo Normalizes every media file under INPUT_FOLDER, subfolders included, to -16 LUFS with
echo gainscout.exe and ffmpeg.exe, into the same relative path under OUTPUT_FOLDER, in the same
echo container and with the same extension: a.wav becomes OUTPUT_FOLDER\a.wav, sub\b.mp3 becomes
echo OUTPUT_FOLDER\sub\b.mp3. The files in INPUT_FOLDER are only read.
echo.
echo OPTIONS:
echo     -j, --jobs N       Accepted as on Linux, where it sets the files done at the same time;
echo                        here the files are done one at a time
echo     --linear-only      Leave alone a file that loudnorm would normalize dynamically (gainscout
echo                        warns "loudnorm will normalize dynamically"): it is reported, not written
echo     -h, --help         Prints this help and exits
echo.
echo For each file, in this order:
echo     1. gainscout FILE measures it. When gainscout fails, the file is reported as failed with
echo        gainscout's message, and the others go on. gainscout's warnings are shown as they are
echo        (they name the file). A file of which gainscout says "the second pass will fail" (a
echo        silent file, for example) is failed without trying.
echo     2. ffmpeg's second pass, with the option string, maps the video streams (copied, -c:v copy)
echo        and the one audio stream that gainscout measured: the stream ffmpeg itself picks, which
echo        this script asks ffmpeg for and checks against gainscout's warning about several audio
echo        streams. Other streams (more audio tracks, subtitles) are not written. The output keeps
echo        the input's sample rate (-ar, as ffmpeg describes the stream). The audio is encoded with
echo        ffmpeg's encoder for the extension (AAC for .m4a, MP3 for .mp3, ...), except that PCM (in
echo        its own sample format), FLAC and ALAC stay as they are. WAV, AIFF, Ogg, Opus and AAC
echo        files get no video stream, not even cover art.
echo     3. ffmpeg writes a file beside the output, .NAME.partial.EXT, and only a second pass that
echo        succeeded renames it to the output's name: an interrupted or failed run leaves no half
echo        file under the output's name.
echo.
echo Media files are those with one of these extensions, in any case:
echo     %media_extensions%
echo Other files are not touched and counted as ignored. Hidden files, names that begin with a dot
echo (the .partial files among them) and OUTPUT_FOLDER when it lies inside INPUT_FOLDER are passed
echo over.
echo.
echo An output that exists and is newer than its input counts as done: the file is skipped, so that
echo a second run does only what the first left undone or what changed since. Delete an output to
echo do it again.
echo.
echo What is printed: a line per file done ("done: INPUT -> OUTPUT") or left alone on standard
echo output, failures and gainscout's warnings on standard error; at the end the summary:
echo     gainscout-folder: D done, S skipped, L left alone, F failed; W warned, I ignored
echo Skipped files are only counted. Warned counts the files done or left alone of which gainscout
echo warned.
echo.
echo Exit status: 0 when no file failed (an empty folder included), 1 when any failed, 2 when the
echo command line is wrong or the run cannot start (no such folder, a program not found).
echo.
echo gainscout.exe is run from beside this script or from the PATH, ffmpeg.exe from beside
echo gainscout.exe or from the PATH; never from the current folder.
exit /b 0
