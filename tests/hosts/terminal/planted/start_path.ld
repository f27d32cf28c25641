/* The check of the start's section must name the second line and only it. */
SECTIONS
{
  .text.start : {
    *(.text._Z6Placedi)
    *(.text._Z7Plantedi)
  }
}
INSERT BEFORE .text;
