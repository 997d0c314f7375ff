--[[
<?xml version='1.0' encoding='utf8'?>
<event name="With Notes">
 <trigger>enter</trigger>
 <chance>100</chance>
 <flags><unique/><sticky/></flags>
 <cond>var.peek("a")</cond>
 <cond>true</cond>
 <notes><tier>2</tier></notes>
 <weather>rain</weather>
</event>
--]]
function create() end
