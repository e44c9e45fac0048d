#!/usr/bin/env bash
# Makes the PNG camera fixtures the way real writers put EXIF into a PNG, from
# one small "camera" JPEG: Debian's ImageMagick 6, exiv2 0.27 and exiftool's
# own profile writer. Run from this folder; the outputs are committed, so the
# tests need none of these tools.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The camera's photo: 48x32, turned by its EXIF (Orientation 6).
/usr/bin/convert -seed 7 -size 48x32 plasma:red-blue -quality 92 "$work/camera.jpg"
exiftool -q -overwrite_original -Make="Tavelo Optics" -Model="TX-1 Mark II" -FocalLength=50 -FNumber=1.8 \
  -ExposureTime=1/250 -ISO=200 -DateTimeOriginal="2024:05:01 18:30:00" -Orientation#=6 "$work/camera.jpg"

# Chunks that would make the pixels depend on a colour conversion, or the
# bytes on the day, are left out.
plain=(-define png:exclude-chunks=date,time,bKGD,gAMA,cHRM,pHYs)

# ImageMagick 6 converting the photo: eXIf after the image data.
/usr/bin/convert "$work/camera.jpg" "${plain[@]}" exif-after-data-imagemagick.png

# exiv2 (as GIMP, darktable and digiKam write through it): a zTXt
# "Raw profile type exif" of hex text.
/usr/bin/convert "$work/camera.jpg" -strip "${plain[@]}" "$work/plain.png"
cp "$work/plain.png" "$work/exiv2.png"
(cd "$work" && exiv2 -f -ea camera.jpg && cp camera.exv exiv2.exv && exiv2 -ie exiv2.png)
cp "$work/exiv2.png" raw-profile-exif-exiv2.png

# exiftool's profile writer as older exiftool versions used it for EXIF: a
# zTXt "Raw profile type APP1" holding the APP1 payload ("Exif\0\0", TIFF).
exiftool -b -EXIF "$work/camera.jpg" > "$work/camera.tiff"
(cd "$work" && perl -MImage::ExifTool -MImage::ExifTool::PNG -e '
  open my $in, "<:raw", "camera.tiff" or die; local $/; my $tiff = <$in>;
  my $app1 = $Image::ExifTool::exifAPP1hdr . $tiff;
  my $chunk = "";
  Image::ExifTool::PNG::WriteProfile(\$chunk, "APP1", \$app1, "generic") or die "not written";
  open my $png, "<:raw", "plain.png" or die; my $bytes = <$png>;
  substr($bytes, 33, 0) = $chunk; # after the signature and IHDR
  open my $out, ">:raw", "app1.png" or die; print $out $bytes;')
cp "$work/app1.png" raw-profile-app1-exiftool.png

# What exiftool reads from each (the captions the tests expect).
exiftool -s -Make -Model -FocalLength -FNumber -ExposureTime -ISO -DateTimeOriginal -Orientation ./*.png
