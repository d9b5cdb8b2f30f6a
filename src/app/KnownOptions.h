// Every option name the program knows, in the order the usage text lists
// them. The parser (CommandLine.cpp) reads each of them; a name not here is
// reported as unknown, with the nearest of these names as advice. A new
// option adds its row here, its entry to the manual page (quillmap.1) and
// its row to the README's option table; a test checks both.
#pragma once

#include <string_view>

namespace quillmap {

struct KnownOption {
  std::string_view name;
  // Its lines in the usage text, or empty for a name listed on another's.
  std::string_view usage;
  // Given without "=" it counts as given (the help switches); otherwise it
  // counts as not given at all.
  bool isSwitch = false;
};

inline constexpr KnownOption kKnownOptions[] = {
    // The usage text's first lines, word for word as they have always been.
    {"shp", "\t-shp=xxx 'xxx' means input shape file path."},
    {"svg", "\t-svg=xxx 'xxx' means output svg file path."},
    {"uom", "\t-uom=xxx 'xxx' means unit of meter in svg file."},
    {"width", "\t-width=xxx 'xxx' means output svg width, ignored if uom parameter used."},
    {"height", "\t-height=xxx 'xxx' means output svg height, ignored if uom parameter used."},
    {"strokewidth", "\t-strokewidth=xxx 'xxx' means shape border width, default is 1.0."},
    {"strokecolor", "\t-strokecolor=xxx 'xxx' means shape border color, default is black."},
    {"fillcolor", "\t-fillcolor=xxx 'xxx' means shape fill color, default is none."},
    // Later options.
    {"proj",
     "\t-proj=xxx 'xxx' means map projection: none (default), equirect, mercator,\n"
     "\t\talbers, lambert, equalearth or orthographic, with :lon0=,lat0=,lat1=,lat2=."},
    {"bbox", "\t-bbox=xmin,ymin,xmax,ymax means the part of the map to draw, in input units."},
    {"precision", "\t-precision=n 'n' means decimals of pixel coordinates, 0 to 3."},
    {"fillfield", "\t-fillfield=F, -strokefield=F: each record's fill or stroke colour from field F."},
    {"strokefield", ""},
    {"fillby",
     "\t-fillby=F: a colour class per record from field F: numbers by -classes=N (5, 2 to 12)\n"
     "\t  and -breaks=quantile|equal|natural|10,20,50, text by value; -palette=YlOrRd (a ColorBrewer\n"
     "\t  scheme) or #hex,#hex,..., -reverse=1."},
    {"classes", ""},
    {"breaks", ""},
    {"palette", ""},
    {"reverse", ""},
    {"radius",
     "\t-radius=N: the circle radius (1); -radiusfield=F, -radiusmax=N (20): circle areas from F."},
    {"radiusfield", ""},
    {"radiusmax", ""},
    {"css", "\t-css=FILE: a stylesheet embedded in the document; -legend=1: a legend beside the map."},
    {"legend", ""},
    {"idfield",
     "\t[-/idfield] [-/idprefix] [-/datafields] [-/titlefield] [-/classfield] [-/encoding]\n"
     "\t-idfield=xxx 'xxx' means the table field whose value is each element's id."},
    {"idprefix", "\t-idprefix=xxx 'xxx' means the text before every id, default is none."},
    {"datafields", "\t-datafields=xxx 'xxx' means the fields (F1,F2 or *) written as data-* attributes."},
    {"titlefield", "\t-titlefield=xxx 'xxx' means the table field written as each element's title."},
    {"classfield", "\t-classfield=xxx 'xxx' means the table fields (F1,F2) written as class tokens."},
    {"encoding",
     "\t-encoding=xxx 'xxx' means the table's text encoding, default is what the files say."},
    {"threads", "\t-threads=n 'n' means threads to convert on, default is the processors there are."},
    {"stretch", "\t-stretch=1 stretches the map to both the width and the height, default is 0."},
    {"margin", "\t-margin=xxx 'xxx' means pixels around the map, default is what strokes need."},
    {"background", "\t-background=xxx 'xxx' means a background color, default is none."},
    {"responsive", "\t-responsive=1 leaves out the svg width and height, default is 0."},
    {"quiet", "\t-quiet=1 prints no result line and no warnings, default is 0."},
    {"verbose", "\t-verbose=1 prints a summary of the records, default is 0."},
    {"help", "\t-help, -h or -? prints this text.", true},
    {"h", "", true},
    {"?", "", true},
};

}  // namespace quillmap
