# Wraps the engine's script in a function, so that the page can load it with
# a script element and start a worker from its text.
file(READ ${IN} engine)
file(WRITE ${OUT} "// Made by the build from quillmap.js.\nfunction quillmapEngine() {\n${engine}\n}\n")
