// The RW product's grid, in the one place that the header check, the sum grid, the map of HDF5
// grids and the result file take it from: its size, its corner and cell size, its projection, and
// the texts that the result file writes of them.
#pragma once

namespace rwpm {
namespace product_grid {

inline constexpr int kColumns = 900;
inline constexpr int kRows = 900;

/// The south-west corner of the grid and the side of its square cells, in metres of the
/// projection's plane.
inline constexpr double kWestMetres = -523462.2;
inline constexpr double kSouthMetres = -4658645.0;
inline constexpr double kCellMetres = 1000.0;

/// The projection: polar stereographic of the north pole on a sphere, true to scale at
/// kTrueLatitudeDegrees north, kCentralMeridianDegrees pointing up, no false easting or
/// northing.
inline constexpr double kSphereRadiusMetres = 6370040.0;
inline constexpr double kTrueLatitudeDegrees = 60.0;
inline constexpr double kCentralMeridianDegrees = 10.0;

/// The unit of the result file's coordinates: the header's corner and cell size are in
/// kilometres.
inline constexpr double kFileUnitMetres = 1000.0;

// The two texts below are the numbers above as the users' existing files write them; they stay
// texts, as no formatting of the numbers is sure to give these bytes (product_grid_test reads
// them back to the numbers).

/// The result file's header. The corner keeps the decimal commas that the users' existing files
/// have; GDAL's reader takes them as decimal separators (checked by gdal_read_test).
inline constexpr char kAsciiHeader[] =
    "NCOLS 900\r\n"
    "NROWS 900\r\n"
    "XLLCORNER -523,4622\r\n"
    "YLLCORNER -4658,645\r\n"
    "CELLSIZE 1\r\n"
    "NODATA_VALUE -1\r\n";

/// The grid's coordinate system in ESRI WKT, as the result's .prj holds it, in the header's
/// kilometres. GIS readers need all of it on one line, no line end: GDAL ignores a .prj that
/// starts with an empty line.
inline constexpr char kProjectionWkt[] =
    "PROJCS[\"RADOLAN_Polar_Stereographic\","
    "GEOGCS[\"GCS_Sphere\",DATUM[\"D_Sphere\",SPHEROID[\"Sphere\",6370040.0,0.0]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
    "PROJECTION[\"Stereographic_North_Pole\"],"
    "PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],"
    "PARAMETER[\"Central_Meridian\",10.0],PARAMETER[\"Standard_Parallel_1\",60.0],"
    "UNIT[\"Kilometer\",1000.0]]";

}  // namespace product_grid
}  // namespace rwpm
