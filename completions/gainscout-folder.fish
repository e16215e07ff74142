# fish completion for gainscout-folder. Installed as
# share/fish/vendor_completions.d/gainscout-folder.fish, which fish searches through XDG_DATA_DIRS.

# The descriptions are the help texts. The targets and the jobs (-x: a value that is no file
# name) are numbers, so nothing is offered for them; the presets are offered by name. Any other
# word is the input or the output, a folder or a file.
complete -c gainscout-folder -s i -l i -x -d 'Integrated loudness target in LUFS'
complete -c gainscout-folder -s l -l lra -x -d 'Loudness range target in LU'
complete -c gainscout-folder -s t -l tp -x -d 'Maximum true peak in dBTP'
complete -c gainscout-folder -s p -l preset -x -a 'ebu-r128 ebu-r128-s1 atsc-a85 podcast streaming' -d 'The targets I and TP of a preset (below); -i and -t given beside it win'
complete -c gainscout-folder -s a -l audio -x -d "The audio tracks to normalize, by number among a file's audio tracks or by language"
complete -c gainscout-folder -s j -l jobs -x -d 'Files done at the same time, 1 to 9999, at most twice the processors'
complete -c gainscout-folder -l dynamic -d "Let loudnorm's dynamic mode bring to I a track that its true peak would hold more than 0.5 LU below I, or whose loudness range is above LRA"
complete -c gainscout-folder -l no-check -d 'Do not measure the lossy and dynamic outputs (one ffmpeg fewer a file)'
complete -c gainscout-folder -l force -d 'Write every file again, also those whose output is newer'
complete -c gainscout-folder -l album -d 'Take the audio files of each folder as one album, brought to I by one gain'
complete -c gainscout-folder -l album-by -x -a 'folder tags' -d 'What makes an album: its folder, or its tags'
complete -c gainscout-folder -l skip-within -x -d 'Copy as it is a file whose every track already measures within LU of I and at most TP'
complete -c gainscout-folder -l dual-mono -d 'Measure and normalize a mono track as played on two speakers'
complete -c gainscout-folder -l check-only -d 'Measure INPUT (no OUTPUT) and judge each file; write nothing but the report'
complete -c gainscout-folder -l report -r -d 'Write a JSON Lines report'
complete -c gainscout-folder -s n -l dry-run -d 'Measure every file and say what would be done; write nothing'
complete -c gainscout-folder -s h -l help -d 'Prints this help and exits'
complete -c gainscout-folder -s V -l version -d 'Prints the version and exits'
